#pragma once
// The journal's lines ([LOG] Journal=1): a line per received block and per port event, in a text
// file a day. Portable; the file, the clock and the windows are journal_win's.
// Owns: the line's form and the outcomes' texts.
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

#include "velorin/app/journal/journal_time.h"
#include "velorin/sendkey/key_action.h"
#include "velorin/sendkey/typing_failure.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// The most data bytes a line shows: more than any code a person checks by eye, and a stream
// makes no line of megabytes.
inline constexpr std::size_t kMostJournalDataBytes = 1000;
// A window's title, class and program file name are cut to this many characters.
inline constexpr std::size_t kMostJournalNameChars = 60;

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

// The line in place of `count` dropped lines, the first at `first`, the last at `last`.
std::string JournalDroppedLine(std::size_t count, const TJournalEntry& first, const TJournalEntry& last);

// The UTF-8 byte order mark each file begins with, so that notepad reads it as UTF-8.
inline constexpr std::string_view kJournalByteOrderMark = "\xEF\xBB\xBF";

}  // namespace velorin
