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

}  // namespace velorin
