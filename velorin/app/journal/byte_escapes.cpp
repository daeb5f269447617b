/*
 * Writes one byte as a four-character escape, and turns text holding such escapes back into bytes,
 * giving up at the first malformed one.
 */
#include "velorin/app/journal/byte_escapes.h"

namespace velorin {

namespace {

std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

}  // namespace

void AppendByteEscape(std::string& out, std::uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += '<';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
    out += '>';
}

TEscapedBytes BytesFromEscapedText(std::string_view text) {
    TEscapedBytes result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            result.Bytes += text[i];
            continue;
        }
        // The bound leaves room for the closing '>', so a text cut short, as "<1D", is refused
        // before any index passes its end. Without `high`, `low` stays empty too, so testing `low`
        // covers both digits.
        const std::optional<std::uint8_t> high = i + 3 < text.size() ? HexDigit(text[i + 1]) : std::nullopt;
        const std::optional<std::uint8_t> low = high ? HexDigit(text[i + 2]) : std::nullopt;
        if (!low || text[i + 3] != '>') return {{}, i};
        result.Bytes += static_cast<char>((*high << 4) | *low);
        i += 3;
    }
    return result;
}

}  // namespace velorin
