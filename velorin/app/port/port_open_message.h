#pragma once
// The message box shown when the configured port cannot be opened, and the tray's tooltip.
// A missing port (or one that cannot be opened at all) gets the box that says the port does not
// exist; a port that is there but refuses a setting gets a box whose first line is the serial
// component's message naming that setting. UTF-8; "\r" is a carriage return. Portable.

#include "velorin/app/port/port_keeper.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velorin {

inline constexpr std::string_view kPortOpenCaptionAtStart = "PortOpenError!!(Line:248)";
inline constexpr std::string_view kPortOpenCaptionInSettings = "PortOpenError!!(line:184)";

std::string PortOpenMessage(std::int32_t portNo);

// True when the serial component's message `cause` says that the port opened but refused one of
// its settings (the bit rate below 10 bit/s, which has no character time, included).
bool IsRefusedSetting(std::string_view cause);

// The cause to show for a failed open of a port set to `bitRate`: the component's message, but
// for a bit rate without a character time (below 10 bit/s) that the driver accepted, which then
// ends the open as a transmit thread that cannot be made, the bit rate's own message, as a
// driver that refuses the rate makes it. (Wine's serial driver accepts 0 bit/s; Windows' refuse
// it at once.)
std::string_view ShownCause(std::string_view cause, std::int32_t bitRate);

// The box for a failed open with the component's message `cause`. A refused setting: `cause` on
// the first line, then that the port is there and what to do. Otherwise the text above, with a
// last line naming the cause unless it is none or the component's "cannot open".
std::string PortOpenMessage(std::int32_t portNo, std::string_view cause);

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

}  // namespace velorin
