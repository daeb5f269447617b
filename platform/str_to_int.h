#pragma once
// StrToInt: the text-to-integer conversion of every place that reads a number typed by a person
// or sent by a device. Portable. Converts, after leading spaces:
//   - an optionally signed decimal in the 32-bit range;
//   - "$", "x", "X", "0x" or "0X" and up to 32 bits of hexadecimal, taken as a bit pattern
//     ("$FFFFFFFF" is -1).
// Nothing may follow the digits; anything else, the empty text included, does not convert.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

std::optional<std::int32_t> StrToInt(std::string_view text);

// As StrToInt, raising EConvertError "'<text>' は整数ではありません" when the text does not
// convert. `text` is UTF-8 here; callers holding ANSI bytes convert them first.
std::int32_t StrToIntOrRaise(std::string_view text);

// The message of that error.
std::string NotAnIntegerMessage(std::string_view utf8Text);

}  // namespace plat
