#pragma once
// What the user is told of the port, and what a failed open means. Owns:
// - the box shown when the configured port cannot be opened (two captions, one per place);
// - the reading of a failed open by the serial component's error kind, never by its text:
//   refused (the port is there) or missing;
// - the tray icon's state and tooltip.
// Texts are UTF-8; "\r" is a carriage return. Portable.

#include "velorin/app/port/port_keeper.h"
#include "velorin/commx/comm_types.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

inline constexpr std::string_view kPortOpenCaptionAtStart = "PortOpenError!!(Line:248)";
inline constexpr std::string_view kPortOpenCaptionInSettings = "PortOpenError!!(line:184)";

// The box's text for a port that does not exist.
std::string PortOpenMessage(std::int32_t portNo);

// A failed open: the serial component's error kind (none for any other error, taken as a port
// that cannot be opened) and the error's message.
struct TOpenFailure {
    std::optional<TCommErrorKind> Kind;
    std::string Cause;
};
TOpenFailure OpenFailureOf(const std::exception& error);

// Refused when the port opened but refused one of its settings; Missing otherwise. A failed
// transmit thread counts as refused: it is a bit rate below 10 bit/s (no character time).
TOpenOutcome FailedOpenOutcome(const TOpenFailure& failure);

// The cause to show for a failed open of a port set to `bitRate`: the component's message, but
// the bit rate's own message for a transmit thread failed by a rate below 10 bit/s, as a driver
// that refuses the rate gives it. (Wine's serial driver accepts 0 bit/s; Windows' refuse it.)
std::string_view ShownCause(const TOpenFailure& failure, std::int32_t bitRate);

// The box for a failed open of a port set to `bitRate`. Refused: the shown cause on the first
// line, then that the port is there and what to do. Missing: the text above, with a last line
// naming the cause unless it is none or the component's "cannot open".
std::string PortOpenMessage(std::int32_t portNo, const TOpenFailure& failure, std::int32_t bitRate);

enum class TPortShown {
    Connected,
    Waiting,  // closed, retried: the reader is away
    Refused,  // closed: the port is there but refused the settings
    Several,  // closed, retried: two or more readers of the remembered kind, none followed
};

// What the tray shows of the port's condition, the outcome of its last open and whether the
// last look for the remembered reader found several.
TPortShown PortShown(TPortCondition condition, TOpenOutcome lastOutcome, bool severalReaders);

// The tray icon's tooltip: the port, and its state.
std::string TrayHint(std::int32_t portNo, TPortShown shown);

// Several readers (readers 2 … in Velorin.ini): each one's state in the tray.
struct TReaderShown {
    int Number = 1;  // 1 … kMostReaders
    std::int32_t PortNo = 0;
    TPortShown Shown = TPortShown::Connected;
};
// The tray's tooltip holds 127 UTF-16 units at the most (NOTIFYICONDATAW's szTip).
inline constexpr std::size_t kTrayHintMost = 127;
// A line a reader under "Velorin", each as TrayHint words it; when that is too long, the short
// words (接続中, 未接続, 設定不可, 複数); when still too long, cut with "…". `note` (the journal's)
// ends the last line.
std::string ReadersTrayHint(const std::vector<TReaderShown>& readers, std::string_view note);
// The tray menu's status line of one reader: "リーダー2 COM6 接続中".
std::string ReaderStatusLine(const TReaderShown& reader);
// The name a failed scan's notice and journal line give its reader: "リーダー2 (COM6)".
std::string ReaderName(int number, std::int32_t portNo);

}  // namespace velorin
