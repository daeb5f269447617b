#pragma once
// The scan journal's rules ([LOG] Journal=1): a line per received block and per port event, in
// a text file a day. Portable; the file, the clock and the windows are scan_journal_win's.
// Owns: the line's form, the outcomes' texts, which port events get a line, the lines kept while
// the file is held, the day files' names, the sweep and the folder setting.
//
// A line: UTF-8, fields apart by a tab, CR LF at its end (docs/behaviour.md, "The scan journal"):
//   2026-12-16 09:41:07.250 <TAB> COM5 <TAB> 14 <TAB> 4901234567890<0D> <TAB> typed into ...
//   - time: local, to the ms; a block's is when its first byte arrived (its typing may end
//     seconds later), a port event's when it happened;
//   - port; then, for a block only, its byte count as received and its data (JournalDataText);
//   - the outcome, or the port event.
// Promises:
//   - A line is always one line of valid UTF-8: the data is code page 932 converted, with every
//     control byte, 0x7F, "<" and byte that is no character (a lone first byte, a pair with no
//     character, 0x80, 0xA0, 0xFD to 0xFF) as a "<0D>"-style escape.
//   - Data past kMostJournalDataBytes is cut (no character split) and ends in "…"; the count
//     still says how many bytes came.
//   - Files are "YYYY-MM-DD.log"; the sweep (at start, and when the day changes while Velorin
//     runs) removes files of exactly that pattern dated more than JournalDays before today, and
//     nothing else.
//   - Lines the file cannot take yet are kept in order; past kMostKeptJournalLines lines or
//     kMostKeptJournalBytes bytes the oldest go and the file then says how many, from when to
//     when.

#include "velorin/app/port/port_keeper.h"
#include "velorin/sendkey/key_action.h"
#include "velorin/sendkey/typing_failure.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// 1 turns the journal on; anything else reads as 0, the default (nothing written).
bool JournalOnFromSetting(std::int64_t stored);

// Days a day's file is kept; anything outside 1 to kMostJournalDays reads as the default.
inline constexpr int kDefaultJournalDays = 31;
inline constexpr int kMostJournalDays = 3650;
int JournalDaysFromSetting(std::int64_t stored);

// The journal's settings as read from [LOG] (velorin_settings), and written back at exit.
struct TJournalSettings {
    bool On = false;
    std::string Folder;  // JournalFolder as the settings file holds it (ANSI); "" the default
    int Days = kDefaultJournalDays;
    friend bool operator==(const TJournalSettings&, const TJournalSettings&) = default;
};

// The most data bytes a line shows: more than any code a person checks by eye, and a stream
// makes no line of megabytes.
inline constexpr std::size_t kMostJournalDataBytes = 1000;
// A window's title, class and program file name are cut to this many characters.
inline constexpr std::size_t kMostJournalNameChars = 60;

struct TJournalDate {
    int Year = 1970;
    int Month = 1;
    int Day = 1;
    friend bool operator==(const TJournalDate&, const TJournalDate&) = default;
};

struct TJournalTime {
    TJournalDate Date;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    friend bool operator==(const TJournalTime&, const TJournalTime&) = default;
};

// The local time `ms` milliseconds before `now` (across midnight, a month's or a year's end).
TJournalTime JournalTimeBefore(const TJournalTime& now, std::uint64_t ms);

// Whether the day files are to be swept: at the first day seen (the start), and whenever the
// day changes while Velorin runs, so a Velorin resident for weeks keeps no more than JournalDays.
class TJournalSweepDay {
public:
    bool Due(const TJournalDate& today);

private:
    std::optional<TJournalDate> swept_;
};

// One double-byte character of code page 932 to its Unicode code point; none when the pair is
// no character. The system's conversion on Windows.
using TDoubleByteDecoder = std::function<std::optional<char32_t>(std::uint8_t lead, std::uint8_t trail)>;

// Received bytes (code page 932) as a line's data field; see above.
std::string JournalDataText(std::string_view bytes, const TDoubleByteDecoder& decode,
                            std::size_t mostBytes = kMostJournalDataBytes);

// Received UTF-8 bytes (a scan read as UTF-8) as a line's data field: each character as itself;
// control characters, "<", a byte order mark and bytes that are no character as "<0D>"-style
// escapes; cut as JournalDataText cuts.
std::string JournalUtf8DataText(std::string_view bytes, std::size_t mostBytes = kMostJournalDataBytes);
// An outcome that names the encoding its block was read in, where that is not Shift-JIS:
// "typed into ...; read as UTF-8".
std::string WithEncodingNamed(std::string_view outcome, TKeyTextEncoding encoding);

// A name for a line (UTF-8 from the system: a title, a class): control characters and bytes
// that are no UTF-8 as "<0D>"-style escapes, cut to `mostChars` characters with "…".
std::string JournalNameText(std::string_view utf8, std::size_t mostChars = kMostJournalNameChars);

// The window a block was typed into (UTF-8 as the system gave them, not yet escaped).
struct TJournalWindow {
    bool Found = false;   // false: no foreground window, or it went before it could be described
    std::string Program;  // the file name of its program ("notepad.exe"); empty: not known
    std::string Class;
    std::string Title;
};

// The outcomes of a block.
std::string TypedOutcome(const TJournalWindow& window);
std::string ReceiveBoxOutcome();
std::string SampleFieldOutcome();  // into the details page's sample field (ためしの受信)
std::string RemovedByRulesOutcome();  // the replacement rules took all of the scan: nothing typed
std::string RefusedOutcome(TTypingFailure reason, const TJournalWindow& window);
std::string NotTypedOutcome();  // an earlier block of its scan was refused
std::string NotTypedAfterParseErrorOutcome();  // an earlier block of its scan had a parse error
// Windows ended the session: the block being typed stopped between two keys (`begun`), or one
// still waiting was never typed.
std::string SessionEndedOutcome(bool begun);
// An outcome followed by the keys typed for a block that a replacement rule changed (`keysText`
// in JournalDataText's form): "typed into ...; keys typed: 01{TAB}17<0D>".
std::string WithTypedKeys(std::string_view outcome, std::string_view keysText);
// An outcome followed by the controls a block went into, in order, where it went into more than
// one (UTF-8 descriptions, "Edit 2"): "typed into ...; into Edit 1, Edit 2".
std::string WithControls(std::string_view outcome, const std::vector<std::string>& controls);
// A parse error: `box` is the text of the error box the person saw (UTF-8).
std::string ParseErrorOutcome(std::string_view box);
enum class TJournalDrop : std::uint8_t { LoneLeadByte, FromZeroByte };
std::string DroppedOutcome(TJournalDrop drop);

// Port events, each a line of its own.
enum class TJournalPortEvent : std::uint8_t {
    Opened,           // opened at start or by the user's action
    NotFound,         // could not be opened (absent, held by another program)
    SettingsRefused,  // the port is there but refused a setting
    Gone,             // the open port's device went away
    Back,             // opened again after it had gone or had not been found
};
std::string PortEventText(TJournalPortEvent event, std::string_view cause = {});

// Which opens and losses are worth a line: every open, the loss, the first failure of a kind;
// not the failing retry every second while the reader is away.
class TJournalPortEvents {
public:
    std::optional<TJournalPortEvent> Gone();
    std::optional<TJournalPortEvent> OpenOutcome(TOpenOutcome outcome);

private:
    enum class Last : std::uint8_t { Open, Gone, Missing, Refused };
    Last last_ = Last::Open;
    bool away_ = false;  // gone or not found since the last open
};

// A line: time, port, count, data (JournalDataText's), outcome; CR LF at its end.
std::string JournalLine(const TJournalTime& time, std::int32_t portNo, std::size_t byteCount, std::string_view dataText,
                        std::string_view outcome);
// A port event's line.
std::string JournalEventLine(const TJournalTime& time, std::int32_t portNo, std::string_view event);

// A line waiting to be written, and the day file it goes to.
struct TJournalEntry {
    TJournalTime Time;
    std::int32_t PortNo = 0;
    std::string Text;  // the whole line, CR LF included
};

// The most lines kept while the file cannot be written: a day of a busy till (docs/behaviour.md,
// "The scan journal"); and the most bytes, since a line of escapes and keys typed may be some
// 8 KB: 15 MB whatever the lines hold.
inline constexpr std::size_t kMostKeptJournalLines = 10000;
inline constexpr std::size_t kMostKeptJournalBytes = 15 * 1024 * 1024;

// The lines not yet in their file, in order. Past the bound the oldest are dropped (the lines a
// person asks about are the last scans); a line in their place says how many, from when to when.
class TJournalBacklog {
public:
    explicit TJournalBacklog(std::size_t most = kMostKeptJournalLines, std::size_t mostBytes = kMostKeptJournalBytes)
        : most_(most), mostBytes_(mostBytes) {}

    void Keep(TJournalEntry entry);
    bool Empty() const { return entries_.empty() && dropped_ == 0; }
    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }  // of the lines kept

    // The next lines to append, all of one day file: the dropped lines' note, if any, first.
    // Views of the lines kept (not copies: a held file is tried again and again), valid until
    // the next Keep or Written.
    struct Batch {
        TJournalDate Date;
        std::vector<std::string_view> Lines;
    };
    Batch Next();
    // The first `lines` of the batch Next gave are in the file.
    void Written(std::size_t lines);

private:
    std::size_t most_;
    std::size_t mostBytes_;
    std::size_t bytes_ = 0;
    std::deque<TJournalEntry> entries_;
    std::size_t dropped_ = 0;
    TJournalEntry firstDropped_, lastDropped_;
    std::string droppedLine_;  // the note of the batch Next gave
};

// The line in place of `count` dropped lines, the first at `first`, the last at `last`.
std::string JournalDroppedLine(std::size_t count, const TJournalEntry& first, const TJournalEntry& last);

// "2026-12-16.log"; and the date of a file name of exactly that pattern with a real date.
std::string JournalFileName(const TJournalDate& date);
std::optional<TJournalDate> JournalFileDate(std::string_view fileName);
// True when a file of `fileDate` is to be removed at start: dated more than `days` days before
// `today` (with 31, today's and the 31 days before are kept). A date after today is kept.
bool JournalFileExpired(const TJournalDate& fileDate, const TJournalDate& today, int days);

// Where the journal goes (UTF-8 paths with "\"): `setting` is JournalFolder as the file holds it,
// untrusted. Empty: "log" beside the INI file. Relative: to `iniFolder`. "\x" : on the INI's drive.
// None for what cannot be a folder: a drive-relative "C:x", a stream or device path ("\\?\",
// "\\.\", "NUL", "COM1"), characters no path holds, a part ending in a dot or a space, a path so
// long that a file name no longer fits.
std::optional<std::string> JournalFolderPath(std::string_view iniFolder, std::string_view setting);

// The UTF-8 byte order mark each file begins with, so that notepad reads it as UTF-8.
inline constexpr std::string_view kJournalByteOrderMark = "\xEF\xBB\xBF";

}  // namespace velorin
