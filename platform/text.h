#pragma once
// Conversions at the edge of the Win32 wide-character calls. Our own texts are UTF-8 in the
// source; key strings, port data and INI values are bytes of the ANSI code page (932 in Japan).

#include <optional>
#include <string>
#include <string_view>

namespace plat {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// Bytes of the ANSI code page; what a byte that does not convert becomes is the system's choice.
std::wstring AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::wstring_view wide);
inline std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(AnsiToWide(ansi)); }
// `utf8` in the ANSI code page; none when a character has no place in it (the conversion back
// would not give it again).
inline std::optional<std::string> Utf8ToAnsiIfFits(std::string_view utf8) {
    std::string ansi = WideToAnsi(Utf8ToWide(utf8));
    if (AnsiToUtf8(ansi) != utf8) return std::nullopt;
    return ansi;
}

}  // namespace plat
