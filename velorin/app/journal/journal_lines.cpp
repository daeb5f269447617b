/*
 * Builds the text of journal lines: a stamp, then tab-separated columns, ended by CR LF. Scanned
 * bytes become readable UTF-8 through JournalDataText or JournalUtf8DataText, and window, class
 * and control names through JournalNameText; all three turn control characters into escapes, so no
 * tab or line break from outside can split a line. The Outcome functions word what became of a
 * scan, the With functions add to such a wording, and JournalLine or JournalEventLine puts the
 * finished pieces together. Nothing is kept between calls.
 */
#include "velorin/app/journal/journal_lines.h"

#include "velorin/app/journal/byte_escapes.h"

#include "platform/code_page_932.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>

namespace velorin {

namespace {

using plat::AppendUtf8;
using plat::Utf8Sequence;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// A code point a line may hold as it is: no control character, no surrogate, none past Unicode.
bool Printable(char32_t code) {
    return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) &&
           code <= 0x10FFFF;
}

// The title and class come from other programs, so they go through JournalNameText; a program name
// that is empty is said to be unknown rather than left blank.
std::string WindowText(const TJournalWindow& window) {
    if (!window.Found) return "no window in front";
    return (window.Program.empty() ? std::string("(program not known)") : JournalNameText(window.Program)) +
           ", class " + JournalNameText(window.Class) + ", title \"" + JournalNameText(window.Title) + "\"";
}

std::string Stamp(const TJournalTime& time, std::int32_t portNo) {
    char text[64];
    // The tab before COM is also where JournalDroppedLine cuts the stamp to get the date and time
    // alone.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d\tCOM%d", time.Date.Year, time.Date.Month,
                  time.Date.Day, time.Hour, time.Minute, time.Second, time.Millisecond, static_cast<int>(portNo));
    return text;
}

}  // namespace

std::string JournalDroppedLine(std::size_t count, const TJournalEntry& first, const TJournalEntry& last) {
    const std::string from = Stamp(first.Time, first.PortNo);
    const std::string to = Stamp(last.Time, last.PortNo);
    // Stamped with the last dropped line's time, which matches the day file TJournalBacklog::Next
    // picks for the note.
    return JournalEventLine(last.Time, last.PortNo,
                            std::to_string(count) + " journal lines dropped, the file could not be written: from " +
                                from.substr(0, from.find('\t')) + " to " + to.substr(0, to.find('\t')));
}

std::string JournalDataText(std::string_view bytes, const TDoubleByteDecoder& decode, std::size_t mostBytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        // A lead byte at the end of the data, or before a byte that cannot be a trail, counts as a
        // single byte and ends up as an escape.
        const bool pair = plat::IsLeadByte932(byte) && i + 1 < bytes.size() &&
                          plat::IsTrailByte932(static_cast<std::uint8_t>(bytes[i + 1]));
        const std::size_t length = pair ? 2 : 1;
        // The limit counts bytes read, not characters written, and never splits a pair: with a
        // limit of 3 and two pairs, the second would reach 4, so one pair is shown and the
        // ellipsis follows.
        if (i + length > mostBytes) break;
        if (pair) {
            const auto trail = static_cast<std::uint8_t>(bytes[i + 1]);
            // With no decoder, or a pair it does not know, both bytes are written as escapes, so
            // nothing of the scan is lost.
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
            // For example 0xB1 is 0x10 past 0xA1 and gives U+FF71.
            AppendUtf8(text, char32_t{0xFF61} + (byte - 0xA1));  // half-width katakana
        } else {
            AppendByteEscape(text, byte);
        }
        i += length;
    }
    if (i < bytes.size()) text += kEllipsis;
    return text;
}

std::string JournalUtf8DataText(std::string_view bytes, std::size_t mostBytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(bytes, i, code);
        // A length of 0 marks a malformed sequence; it is taken as one byte, here and in the step
        // below, so the loop always moves on.
        if (i + std::max<std::size_t>(length, 1) > mostBytes) break;
        // U+FEFF is escaped because it would be invisible in the journal; it shows as
        // "<EF><BB><BF>", one escape for each of its bytes.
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

// The limit counts characters, a malformed byte being one. Unlike the data texts, '<' stays as it
// is, so the result is for reading and cannot be turned back into bytes for certain.
std::string JournalNameText(std::string_view utf8, std::size_t mostChars) {
    std::string text;
    std::size_t chars = 0;
    std::size_t i = 0;
    for (; i < utf8.size() && chars < mostChars; ++chars) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(utf8, i, code);
        if (length == 0) {
            AppendByteEscape(text, static_cast<std::uint8_t>(utf8[i]));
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

// Cases that return speak of a block of which nothing was typed; those that set `why` share the
// ending that says the rest was not typed.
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
    // The list is added only from two controls on, when the keys were spread over more than one.
    if (controls.size() < 2) return text;
    text += "; into ";
    for (std::size_t i = 0; i < controls.size(); ++i) text += (i ? ", " : "") + JournalNameText(controls[i]);
    return text;
}

std::string ParseErrorOutcome(std::string_view box) {
    // The box's text comes from the scan's data, so it is escaped and cut after 200 characters.
    return "parse error: box \"" + JournalNameText(box, 200) + "\"; the rest not typed";
}

std::string DroppedOutcome(TJournalDrop drop) {
    return drop == TJournalDrop::LoneLeadByte
               ? "dropped: a first byte of a double-byte character whose second never came"
               : "dropped: a zero byte and what came after it in the scan";
}

// `dataText` and `outcome` go in unchanged, so they must already be free of tabs and line breaks.
// `byteCount` is passed apart because the text may be cut or hold escapes, and its length says
// nothing about the scan's.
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

// An event has no byte count or data, so its line has three columns where JournalLine's has five.
std::string JournalEventLine(const TJournalTime& time, std::int32_t portNo, std::string_view event) {
    std::string line = Stamp(time, portNo);
    line += '\t';
    line += event;
    line += "\r\n";
    return line;
}

}  // namespace velorin
