#pragma once
// A stand-in for VkKeyScanA with a US layout: enough of it to drive the parser in tests.

#include "velorin/sendkey/key_names.h"

#include <cstdint>
#include <string_view>

namespace velorin::testing {

inline std::int16_t UsLayoutScan(std::uint8_t c) {
    constexpr std::int16_t kShift = 0x100;
    if (c >= 'a' && c <= 'z') return static_cast<std::int16_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<std::int16_t>(kShift | c);
    if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c);
    constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";  // Shift+0 .. Shift+9
    if (const size_t i = kShiftedDigits.find(static_cast<char>(c)); i != std::string_view::npos && c != 0) {
        return static_cast<std::int16_t>(kShift | ('0' + i));
    }
    switch (c) {
    case ' ': return 0x20;
    case '\t': return 0x09;
    case '\r': return 0x0D;
    case '\n': return 0x20D;  // Ctrl+Enter: shift state 2
    case '{': return kShift | 0xDB;
    case '}': return kShift | 0xDD;
    case '+': return kShift | 0xBB;
    case '~': return kShift | 0xC0;
    case '-': return 0xBD;
    case '.': return 0xBE;
    case '[': return 0xDB;
    case ']': return 0xDD;
    case ';': return 0xBA;
    case ':': return kShift | 0xBA;
    case '_': return kShift | 0xBD;
    default: return -1;
    }
}

inline std::uint8_t UsLayoutCharToKey(std::uint8_t c, TModifiers& flags) {
    return VirtualKeyFromScanResult(UsLayoutScan(c), flags);
}

}  // namespace velorin::testing
