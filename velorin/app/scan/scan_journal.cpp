#include "velorin/app/scan/scan_journal.h"

#include "velorin/app/scan/byte_escapes.h"

#include "platform/ascii_case.h"
#include "platform/code_page_932.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace velorin {

namespace {

using plat::AppendUtf8;
using plat::Utf8Sequence;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// A code point a line may hold as it is: no control character, no surrogate, none past Unicode.
bool Printable(char32_t code) {
    // Besides surrogates and values past Unicode this turns down only codes below 0xA0, which fit
    // in one byte. JournalNameText relies on that when it escapes a refused code as a single byte.
    return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) &&
           code <= 0x10FFFF;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(const TJournalDate& date) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    const std::int64_t y = date.Year - (date.Month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // 1970-01-01 is day 306 of the year that began in March 1969. With year 369 of era 4 that
    // makes day 135080 of the era, and 4 * 146097 + 135080 - 719468 is 0.
    const std::int64_t dayOfYear = (153 * (date.Month + (date.Month > 2 ? -3 : 9)) + 2) / 5 + date.Day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date `days` days after 1970-01-01 (H. Hinnant's civil_from_days).
TJournalDate CivilFromDays(std::int64_t days) {
    // Moves day zero from 1970-01-01 back to 1 March of year 0, where a 400-year era of 146097
    // days begins.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. The last term matters only on
    // the era's final day, 146096, which would otherwise come out as year 400 instead of 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

bool RealDate(const TJournalDate& date) {
    if (date.Year < 1601 || date.Month < 1 || date.Month > 12 || date.Day < 1) return false;
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is known to be 1 to 12 here, so the index stays inside the table. February has 29
    // in it; the leap year test below refuses that day in years such as 1900 or 2023.
    if (date.Day > kDays[static_cast<std::size_t>(date.Month - 1)]) return false;
    const bool leap = (date.Year % 4 == 0 && date.Year % 100 != 0) || date.Year % 400 == 0;
    return !(date.Month == 2 && date.Day == 29 && !leap);
}

std::string WindowText(const TJournalWindow& window) {
    if (!window.Found) return "no window in front";
    // A tab or line break in a class or title would break the journal line apart, so each name is
    // escaped before it is joined in.
    return (window.Program.empty() ? std::string("(program not known)") : JournalNameText(window.Program)) +
           ", class " + JournalNameText(window.Class) + ", title \"" + JournalNameText(window.Title) + "\"";
}

std::string Stamp(const TJournalTime& time, std::int32_t portNo) {
    char text[64];
    // JournalDroppedLine cuts this text at the tab to get the time without the port, so the tab
    // must stay the first one.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d\tCOM%d", time.Date.Year, time.Date.Month,
                  time.Date.Day, time.Hour, time.Minute, time.Second, time.Millisecond, static_cast<int>(portNo));
    return text;
}

// A path part that Windows would not keep as written, or that names a device.
bool ImpossiblePart(std::string_view part) {
    if (part.empty()) return false;  // "\\" runs fold
    // These two end in a dot as well, so they have to be let through before the next test.
    if (part == "." || part == "..") return false;
    // Windows drops dots and spaces at the end of a name, so "log." would end up as "log".
    if (part.back() == '.' || part.back() == ' ') return true;
    // A device name stays reserved with an extension: "nul.txt" is judged by its stem "nul".
    const std::string_view stem = part.substr(0, part.find('.'));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (plat::EqualIgnoringAsciiCase(stem, device)) return true;
    }
    // Only a single digit after the three letters names a port here, so "COM1" is refused while
    // "COM10", with five characters, passes.
    if (stem.size() == 4 && (plat::EqualIgnoringAsciiCase(stem.substr(0, 3), "COM") ||
                             plat::EqualIgnoringAsciiCase(stem.substr(0, 3), "LPT"))) {
        return stem[3] >= '0' && stem[3] <= '9';
    }
    return false;
}

bool DriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Any stored value other than 1 reads as off.
bool JournalOnFromSetting(std::int64_t stored) { return stored == 1; }

TJournalTime JournalTimeBefore(const TJournalTime& now, std::uint64_t ms) {
    constexpr std::int64_t kMsADay = 86400000;
    const std::int64_t ofDay = ((now.Hour * 60 + now.Minute) * 60 + now.Second) * 1000LL + now.Millisecond;
    // Beyond any age a block has; keeps the sums far from overflowing.
    const std::int64_t back = static_cast<std::int64_t>(std::min<std::uint64_t>(ms, 1000ULL * kMsADay));
    // At 00:00:01.000 going back 2500 ms leaves the day's start minus 1500, which comes out below
    // as 23:59:58.500 on the day before.
    const std::int64_t total = DaysFromCivil(now.Date) * kMsADay + ofDay - back;
    // Rounds down, not towards zero, so that the rest is from 0 to one day less a millisecond even
    // for a time before 1970.
    const std::int64_t days = (total >= 0 ? total : total - (kMsADay - 1)) / kMsADay;
    std::int64_t rest = total - days * kMsADay;
    TJournalTime time;
    time.Date = CivilFromDays(days);
    time.Millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    time.Second = static_cast<int>(rest % 60);
    rest /= 60;
    time.Minute = static_cast<int>(rest % 60);
    time.Hour = static_cast<int>(rest / 60);
    return time;
}

bool TJournalSweepDay::Due(const TJournalDate& today) {
    if (swept_ == today) return false;
    // The day is marked on asking, so a second call on the same day gets false whatever became of
    // the sweep.
    swept_ = today;
    return true;
}

void TJournalBacklog::Keep(TJournalEntry entry) {
    bytes_ += entry.Text.size();
    entries_.push_back(std::move(entry));
    // The newest line stays, however long.
    while (entries_.size() > 1 && (entries_.size() > most_ || bytes_ > mostBytes_)) {
        TJournalEntry oldest = std::move(entries_.front());
        entries_.pop_front();
        bytes_ -= oldest.Text.size();
        if (dropped_ == 0) firstDropped_ = oldest;
        lastDropped_ = std::move(oldest);
        ++dropped_;
    }
}

// Takes nothing out: lines not confirmed through Written are offered again by the next call.
TJournalBacklog::Batch TJournalBacklog::Next() {
    Batch batch;
    if (dropped_ != 0) {
        // In the file of the gap's end, just before the lines kept after it.
        batch.Date = lastDropped_.Time.Date;
        droppedLine_ = JournalDroppedLine(dropped_, firstDropped_, lastDropped_);
        batch.Lines.push_back(droppedLine_);
        // When the gap ended on one day and the first entry kept is from another, the gap's line
        // goes alone into its own file and the entries follow in the next batch.
        if (!entries_.empty() && !(entries_.front().Time.Date == batch.Date)) return batch;
    } else if (!entries_.empty()) {
        batch.Date = entries_.front().Time.Date;
    }
    for (const TJournalEntry& entry : entries_) {
        // Stops at the first other date instead of searching further, which keeps the order and
        // makes the batch a run from the front of entries_, as Written expects.
        if (!(entry.Time.Date == batch.Date)) break;
        batch.Lines.push_back(entry.Text);
    }
    return batch;
}

void TJournalBacklog::Written(std::size_t lines) {
    if (lines != 0 && dropped_ != 0) {
        dropped_ = 0;
        --lines;
    }
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(std::min(lines, entries_.size()));
    for (auto entry = entries_.begin(); entry != end; ++entry) bytes_ -= entry->Text.size();
    entries_.erase(entries_.begin(), end);
}

std::string JournalDroppedLine(std::size_t count, const TJournalEntry& first, const TJournalEntry& last) {
    const std::string from = Stamp(first.Time, first.PortNo);
    const std::string to = Stamp(last.Time, last.PortNo);
    // Stamped with the last entry's time, so that the line's date agrees with the file Next
    // chooses for it.
    return JournalEventLine(last.Time, last.PortNo,
                            std::to_string(count) + " journal lines dropped, the file could not be written: from " +
                                from.substr(0, from.find('\t')) + " to " + to.substr(0, to.find('\t')));
}

int JournalDaysFromSetting(std::int64_t stored) {
    // A value out of range gives the default, not the nearest bound.
    if (stored < 1 || stored > kMostJournalDays) return kDefaultJournalDays;
    return static_cast<int>(stored);
}

// mostBytes limits the bytes read, not the length of the text, which can grow longer through
// escapes and UTF-8.
std::string JournalDataText(std::string_view bytes, const TDoubleByteDecoder& decode, std::size_t mostBytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        // A first byte without a fitting second one counts as a single byte and is escaped; the
        // byte after it is then read on its own, so a line break there is not swallowed.
        const bool pair = plat::IsLeadByte932(byte) && i + 1 < bytes.size() &&
                          plat::IsTrailByte932(static_cast<std::uint8_t>(bytes[i + 1]));
        const std::size_t length = pair ? 2 : 1;
        // A pair that would pass the limit is left out whole: with a limit of 3 and two pairs,
        // only the first is shown.
        if (i + length > mostBytes) break;
        if (pair) {
            const auto trail = static_cast<std::uint8_t>(bytes[i + 1]);
            // Without a decoder, or for a pair it does not know, both bytes are escaped, so
            // nothing received is lost from the line.
            const std::optional<char32_t> code = decode ? decode(byte, trail) : std::nullopt;
            if (code && Printable(*code)) {
                AppendUtf8(text, *code);
            } else {
                AppendByteEscape(text, byte);
                AppendByteEscape(text, trail);
            }
        } else if (byte >= 0x20 && byte < 0x7F && byte != '<') {
            text += static_cast<char>(byte);
        } else if (byte >= 0xA1 && byte <= 0xDF) {
            // The block keeps its order in Unicode, so one offset serves all: 0xB1 becomes U+FF71.
            AppendUtf8(text, char32_t{0xFF61} + (byte - 0xA1));  // half-width katakana
        } else {
            AppendByteEscape(text, byte);
        }
        i += length;
    }
    // The loop ends early only at the limit, so the ellipsis appears exactly when bytes were left
    // out.
    if (i < bytes.size()) text += kEllipsis;
    return text;
}

std::string JournalUtf8DataText(std::string_view bytes, std::size_t mostBytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(bytes, i, code);
        if (i + std::max<std::size_t>(length, 1) > mostBytes) break;
        if (length == 0 || !Printable(code) || code == '<' || code == 0xFEFF) {
            for (std::size_t b = 0; b < std::max<std::size_t>(length, 1); ++b) {
                AppendByteEscape(text, static_cast<std::uint8_t>(bytes[i + b]));
            }
        } else {
            text.append(bytes.substr(i, length));
        }
        i += std::max<std::size_t>(length, 1);
    }
    if (i < bytes.size()) text += kEllipsis;
    return text;
}

std::string WithEncodingNamed(std::string_view outcome, TKeyTextEncoding encoding) {
    std::string text(outcome);
    if (encoding == TKeyTextEncoding::keUtf8) text.append("; read as UTF-8");
    return text;
}

std::string JournalNameText(std::string_view utf8, std::size_t mostChars) {
    std::string text;
    std::size_t chars = 0;
    std::size_t i = 0;
    // Counts characters read, not written: an escaped one counts as one however long its escape
    // is, and so does each malformed byte.
    for (; i < utf8.size() && chars < mostChars; ++chars) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(utf8, i, code);
        if (length == 0) {
            AppendByteEscape(text, static_cast<std::uint8_t>(utf8[i]));
            // Moves on by one byte only, so that a good sequence right after a broken one is still
            // recognised.
            ++i;
            continue;
        }
        if (Printable(code)) {
            text.append(utf8.substr(i, length));
        } else {
            AppendByteEscape(text, static_cast<std::uint8_t>(code));  // below 0xA0: C0, DEL, C1
        }
        i += length;
    }
    if (i < utf8.size()) text += kEllipsis;
    return text;
}

std::string TypedOutcome(const TJournalWindow& window) { return "typed into " + WindowText(window); }

std::string ReceiveBoxOutcome() { return "shown in the receive box"; }

std::string SampleFieldOutcome() { return "shown in the details page's sample field"; }

std::string RemovedByRulesOutcome() { return "removed by the replacement rules: nothing typed (no prefix, suffix or line end)"; }

std::string RefusedOutcome(TTypingFailure reason, const TJournalWindow& window) {
    std::string why;
    switch (reason) {
    case TTypingFailure::tfNoTarget:
        return "not typed: nothing in front has the keyboard focus (the desktop, or no field); " + WindowText(window);
    case TTypingFailure::tfOwnWindow: return "not typed: a window of Velorin's is in front; " + WindowText(window);
    case TTypingFailure::tfPostRefused: why = "the window refused the keys (closed, or higher rights)"; break;
    case TTypingFailure::tfInputRefused: why = "Windows refused the input (a window with higher rights)"; break;
    case TTypingFailure::tfTargetChanged: why = "the window or field in front changed"; break;
    case TTypingFailure::tfCharacterRefused: why = "a full field did not take a character"; break;
    case TTypingFailure::tfCharacterNotTaken:
        return "not typed: the window takes no Unicode, and a character has no Shift-JIS form; " + WindowText(window);
    case TTypingFailure::tfNotWellFormed: return "not typed: not valid UTF-8";
    case TTypingFailure::tfNone: why = "none"; break;
    }
    return "refused: " + why + "; the rest not typed; " + WindowText(window);
}

std::string NotTypedOutcome() { return "not typed: an earlier block of this scan was refused"; }

std::string NotTypedAfterParseErrorOutcome() { return "not typed: an earlier block of this scan had a parse error"; }

std::string SessionEndedOutcome(bool begun) {
    return begun ? "typing stopped between two keys: the session ended" : "not typed: the session ended";
}

std::string WithTypedKeys(std::string_view outcome, std::string_view keysText) {
    std::string text(outcome);
    return text.append("; keys typed: ").append(keysText);
}

std::string WithControls(std::string_view outcome, const std::vector<std::string>& controls) {
    std::string text(outcome);
    if (controls.size() < 2) return text;
    text += "; into ";
    for (std::size_t i = 0; i < controls.size(); ++i) text += (i ? ", " : "") + JournalNameText(controls[i]);
    return text;
}

std::string ParseErrorOutcome(std::string_view box) {
    // The box's text may run over several lines; the escapes keep it on one, and at most 200
    // characters of it are kept.
    return "parse error: box \"" + JournalNameText(box, 200) + "\"; the rest not typed";
}

std::string DroppedOutcome(TJournalDrop drop) {
    return drop == TJournalDrop::LoneLeadByte
               ? "dropped: a first byte of a double-byte character whose second never came"
               : "dropped: a zero byte and what came after it in the scan";
}

std::string PortEventText(TJournalPortEvent event, std::string_view cause) {
    std::string text;
    switch (event) {
    case TJournalPortEvent::Opened: text = "port opened"; break;
    case TJournalPortEvent::NotFound: text = "port not found (absent or held by another program)"; break;
    case TJournalPortEvent::SettingsRefused: text = "port refused its settings"; break;
    case TJournalPortEvent::Gone: text = "port gone (the reader stopped answering)"; break;
    case TJournalPortEvent::Back: text = "port back (opened again)"; break;
    }
    if (!cause.empty()) text += ": " + JournalNameText(cause, 200);
    return text;
}

// Always told, and away_ then stays set until the port opens, which is what turns the next opening
// into Back.
std::optional<TJournalPortEvent> TJournalPortEvents::Gone() {
    last_ = Last::Gone;
    away_ = true;
    return TJournalPortEvent::Gone;
}

// Tells changes, not attempts: Gone, Missing, Missing, Opened gives Gone, nothing, nothing, Back.
// last_ is updated even when nothing is told, so that the next outcome is compared with the latest
// one.
std::optional<TJournalPortEvent> TJournalPortEvents::OpenOutcome(TOpenOutcome outcome) {
    const Last before = last_;
    switch (outcome) {
    case TOpenOutcome::Opened: {
        last_ = Last::Open;
        const bool back = away_;
        away_ = false;
        // Back also follows a port that was not found or was refused at the start, since telling
        // either of those sets away_.
        return back ? TJournalPortEvent::Back : TJournalPortEvent::Opened;
    }
    case TOpenOutcome::Missing:
        last_ = Last::Missing;
        // After the loss the failing retries say nothing new: the reader is away.
        if (before == Last::Missing || (before == Last::Gone && away_)) return std::nullopt;
        away_ = true;
        return TJournalPortEvent::NotFound;
    case TOpenOutcome::Refused:
        last_ = Last::Refused;
        // Unlike Missing, a refusal after a loss is told, because it says something new: the port
        // is there again but does not take its settings.
        if (before == Last::Refused) return std::nullopt;
        away_ = true;
        return TJournalPortEvent::SettingsRefused;
    }
    return std::nullopt;
}

// Fields are time, port, byte count, data and outcome. dataText and outcome go in as they are, so
// they must already be free of tabs and line breaks.
std::string JournalLine(const TJournalTime& time, std::int32_t portNo, std::size_t byteCount, std::string_view dataText,
                        std::string_view outcome) {
    std::string line = Stamp(time, portNo);
    line += '\t';
    line += std::to_string(byteCount);
    line += '\t';
    line += dataText;
    line += '\t';
    line += outcome;
    line += "\r\n";
    return line;
}

// An event has a single field after the port where a scan's line has three, and `event` is not
// escaped here.
std::string JournalEventLine(const TJournalTime& time, std::int32_t portNo, std::string_view event) {
    std::string line = Stamp(time, portNo);
    line += '\t';
    line += event;
    line += "\r\n";
    return line;
}

std::string JournalFileName(const TJournalDate& date) {
    char name[32];
    // Padding with zeros gives each four-digit year a name of the same length, which
    // JournalFileDate requires, and makes names sort by date.
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", date.Year, date.Month, date.Day);
    return name;
}

// Accepts only names of the exact form JournalFileName gives, so that other files in the folder
// yield no date.
std::optional<TJournalDate> JournalFileDate(std::string_view fileName) {
    constexpr std::string_view kPattern = "dddd-dd-dd.log";
    if (fileName.size() != kPattern.size()) return std::nullopt;
    int fields[3] = {0, 0, 0};
    int field = 0;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        // The letter stands for a digit and does not occur in ".log". "2024-05-07.log" fills the
        // fields with 2024, 5 and 7, each hyphen moving on to the next.
        if (kPattern[i] == 'd') {
            if (fileName[i] < '0' || fileName[i] > '9') return std::nullopt;
            fields[field] = fields[field] * 10 + (fileName[i] - '0');
        } else if (fileName[i] != kPattern[i]) {
            return std::nullopt;
        } else if (kPattern[i] == '-') {
            ++field;
        }
    }
    const TJournalDate date{fields[0], fields[1], fields[2]};
    // "2023-02-29.log" fits the pattern but names no real day, so it is not taken for a journal
    // file.
    if (!RealDate(date)) return std::nullopt;
    return date;
}

bool JournalFileExpired(const TJournalDate& fileDate, const TJournalDate& today, int days) {
    // With 30 days a file dated exactly 30 days ago stays and one of 31 days goes. A file dated
    // after today gives a negative age and stays.
    return DaysFromCivil(today) - DaysFromCivil(fileDate) > days;
}

// Sorts the setting into a share, a drive path, a path from the drive's root or one below
// iniFolder, then checks its parts. Nothing is returned for a path that cannot serve; whether the
// folder exists is not looked at.
std::optional<std::string> JournalFolderPath(std::string_view iniFolder, std::string_view setting) {
    while (!setting.empty() && setting.front() == ' ') setting.remove_prefix(1);
    while (!setting.empty() && setting.back() == ' ') setting.remove_suffix(1);
    // An empty setting means "log", so path has at least one character from here on and path[0]
    // can be read below.
    std::string path(setting.empty() ? std::string_view("log") : setting);
    // Done before the path is sorted, so that the tests below need to know only one separator.
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    for (const char c : path) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return std::nullopt;
    }
    std::string full;
    std::size_t partsFrom = 0;  // where the parts to check begin (after a drive or a share)
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // A share: "\\server\share\..." ("\\?\" and "\\.\" are no folder of ours).
        const std::size_t server = path.find('\\', 2);
        // A separator found after position 2 also proves that path[2] exists. Position 2 itself
        // would mean an empty server name.
        if (server == std::string::npos || server == 2 || path[2] == '.' || path[2] == '?') return std::nullopt;
        const std::size_t share = path.find('\\', server + 1);
        if (share == server + 1) return std::nullopt;
        full = path;
        // The share's name and the folders below it are checked as parts; the server's name is
        // not.
        partsFrom = server + 1;
    } else if (path.size() >= 2 && path[1] == ':') {
        // Only "X:\...": "X:name" is relative to a drive's current folder, which is no one's choice.
        if (!DriveLetter(path[0]) || path.size() < 3 || path[2] != '\\') return std::nullopt;
        full = path;
        partsFrom = 3;
    } else if (path[0] == '\\') {
        // The root of the INI file's drive.
        if (iniFolder.size() < 2 || iniFolder[1] != ':' || !DriveLetter(iniFolder[0])) return std::nullopt;
        // "\data" with the INI file in "D:\app" becomes "D:\data"; the check then starts after
        // "D:\".
        full = std::string(iniFolder.substr(0, 2)) + path;
        partsFrom = 3;
    } else {
        full = std::string(iniFolder);
        if (!full.empty() && full.back() != '\\') full += '\\';
        // Only the setting's own parts are checked; the INI folder is taken as given.
        partsFrom = full.size();
        full += path;
    }
    // The search starts at 2 to step over the drive's own colon.
    if (full.find(':', 2) != std::string::npos) return std::nullopt;  // a stream, not a folder
    while (full.size() > partsFrom && full.back() == '\\') full.pop_back();
    std::size_t start = partsFrom;
    // An empty last part is let through by ImpossiblePart, and start then passes the end, which
    // stops the loop.
    while (start <= full.size()) {
        std::size_t end = full.find('\\', start);
        if (end == std::string::npos) end = full.size();
        if (ImpossiblePart(std::string_view(full).substr(start, end - start))) return std::nullopt;
        start = end + 1;
    }
    // Room for "\YYYY-MM-DD.log" within MAX_PATH (260 UTF-16 units, its end included); UTF-8
    // never counts fewer bytes than UTF-16 units.
    if (full.size() + 1 + JournalFileName({}).size() >= 260) return std::nullopt;
    return full;
}

}  // namespace velorin
