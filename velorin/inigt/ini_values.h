#pragma once
// The text forms of the values in a settings file. Files written by earlier versions must keep
// reading the same way, so these forms never change. Portable.

#include <cstdint>
#include <string>
#include <string_view>

namespace velorin {

// An integer value as read from the file: text longer than two characters that starts with
// "0x" or "0X" is hexadecimal (the rest behind a "$"); anything else goes through the platform's
// conversion (plat::StrToInt: blanks, then a signed decimal, or "$"/"x"/"0x" and up to 32 bits of
// hexadecimal, so "$FFFFFFFF" is -1). Text that does not convert, empty text included, gives
// `defaultValue`.
std::int32_t IniTextToInteger(std::string_view text, std::int32_t defaultValue);
// A Boolean is an integer with the default as 1 or 0; any number other than 0 is true.
bool IniTextToBool(std::string_view text, bool defaultValue);

// Decimal, with a minus sign for negatives.
std::string IniIntegerText(std::int32_t value);
// "1" or "0".
std::string IniBoolText(bool value);

}  // namespace velorin
