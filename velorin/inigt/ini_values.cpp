/*
 * Converts setting texts to integers and Booleans and back; both readers share one conversion, so
 * text that is no number falls back to the caller's default.
 */
#include "velorin/inigt/ini_values.h"

#include "platform/str_to_int.h"

namespace velorin {

std::int32_t IniTextToInteger(std::string_view text, std::int32_t defaultValue) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // "0x1F" becomes "$1F" and reads as 31.
        std::string hex = "$";
        hex.append(text.substr(2));
        return plat::StrToInt(hex).value_or(defaultValue);
    }
    return plat::StrToInt(text).value_or(defaultValue);
}

bool IniTextToBool(std::string_view text, bool defaultValue) {
    return IniTextToInteger(text, defaultValue ? 1 : 0) != 0;
}

std::string IniIntegerText(std::int32_t value) { return std::to_string(value); }

std::string IniBoolText(bool value) { return value ? "1" : "0"; }

}  // namespace velorin
