#pragma once
// The message box shown when the configured port cannot be opened. Its text always says that
// the port does not exist, whatever the cause. UTF-8; "\r" is a carriage return. Portable.

#include <cstdint>
#include <string>
#include <string_view>

namespace velorin {

inline constexpr std::string_view kPortOpenCaptionAtStart = "PortOpenError!!(Line:248)";
inline constexpr std::string_view kPortOpenCaptionInSettings = "PortOpenError!!(line:184)";

std::string PortOpenMessage(std::int32_t portNo);

// The same, with one last line naming the cause when the port was there but could not be used
// (`cause`: the serial component's message; none, or its "cannot open", for a missing port).
std::string PortOpenMessage(std::int32_t portNo, std::string_view cause);

// The tray icon's tooltip: the port, and whether it is connected.
std::string TrayHint(std::int32_t portNo, bool connected);

}  // namespace velorin
