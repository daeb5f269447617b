/*
 * Converts text to a 32-bit integer, reporting failure as an empty optional. StrToInt skips
 * leading spaces and picks the hexadecimal or decimal parser by prefix; each parser checks the
 * range digit by digit. StrToIntOrRaise adds only the exception, whose message quotes the text as
 * it was given, spaces included.
 */
#include "platform/str_to_int.h"

#include "platform/errors.h"

namespace plat {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Tested at each digit, so `value` is at most 0xFFFFFFFF before the next multiplication
        // and cannot wrap 64 bits, however long the text.
        if (value > 0xFFFFFFFFu) return std::nullopt;  // leading zeros are fine, extra bits are not
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // magnitude of INT32_MIN
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The limit itself passes here because the sign is applied later: "-2147483648" is valid,
        // while "2147483648" is turned down by the INT32_MAX test below.
        if (magnitude > kLimit) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::int32_t> StrToInt(std::string_view text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    // Tested before the decimal case, which would stop at the "x". A sign in front leads to
    // ParseDecimal, so "-0x10" does not convert.
    if (text.starts_with("0x") || text.starts_with("0X")) return ParseHex(text.substr(2));
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return ParseHex(text.substr(1));
    return ParseDecimal(text);
}

std::string NotAnIntegerMessage(std::string_view utf8Text) {
    std::string message = "'";  // appended piece by piece: GCC 12 warns falsely on "..." + string
    message.append(utf8Text).append("' は整数ではありません");
    return message;
}

std::int32_t StrToIntOrRaise(std::string_view text) {
    const std::optional<std::int32_t> value = StrToInt(text);
    if (!value) throw EConvertError(NotAnIntegerMessage(text));
    return *value;
}

}  // namespace plat
