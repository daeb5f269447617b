#pragma once
// UTF-8 read one character at a time: what a reader sends when its codes are UTF-8, and the
// journal's own text. Portable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// A byte 0x80 to 0xBF: the second, third or fourth of a sequence, never the first.
constexpr bool IsUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// How many bytes the sequence that `lead` begins claims: 1 for ASCII and for a byte that begins
// none (a continuation byte, 0xC0, 0xC1, 0xF5 and above), else 2 to 4.
constexpr std::size_t Utf8ClaimedLength(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogate, nothing past
// U+10FFFF), with its code point; 0 when there is none there (an overlong form, a surrogate, a
// stray continuation byte, a sequence cut by the text's end).
inline std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80) {
        code = first;
        return 1;
    }
    const std::size_t length = Utf8ClaimedLength(first);
    if (length == 1 || at + length > text.size()) return 0;
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    code = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsUtf8Continuation(byte(i))) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0;
    return length;
}

// True when `text` ends in the first bytes of a sequence that is well-formed so far: the rest of
// a character still to come.
inline bool EndsInsideUtf8Sequence(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
        if (IsUtf8Continuation(byte)) continue;  // a continuation byte: look further back
        const std::size_t claimed = Utf8ClaimedLength(byte);
        if (claimed <= back) return false;
        // Complete the sequence with the least continuation bytes: well-formed then, it was so far.
        std::string probe(text.substr(text.size() - back));
        probe.append(claimed - back, static_cast<char>(0x80));
        char32_t code = 0;
        if (Utf8Sequence(probe, 0, code) == claimed) return true;
        probe.replace(back, std::string::npos, claimed - back, static_cast<char>(0xBF));
        return Utf8Sequence(probe, 0, code) == claimed;
    }
    return false;
}

inline void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A code point as UTF-16: one unit, or a surrogate pair beyond the BMP.
inline std::u16string Utf16Of(char32_t code) {
    if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
    const char32_t offset = code - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

}  // namespace plat
