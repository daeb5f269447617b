#pragma once
// A stand-in for VkKeyScanExA with the Japanese (106/109) layout, beside us_layout.h's US one:
// the punctuation keys and shift states where the two differ, the rest as on the US layout.

#include "us_layout.h"

#include <cstdint>

namespace velorin::testing {

inline std::int16_t JapaneseLayoutScan(std::uint8_t c) {
    constexpr std::int16_t kShift = 0x100;
    switch (c) {
    case '@': return 0xC0;            // VK_OEM_3, no Shift (US: Shift+2)
    case '[': return 0xDB;
    case ']': return 0xDD;
    case ':': return 0xBA;            // VK_OEM_1, no Shift (US: Shift+;)
    case ';': return 0xBB;            // VK_OEM_PLUS (US: VK_OEM_1)
    case '^': return 0xDE;            // VK_OEM_7, no Shift (US: Shift+6)
    case '_': return kShift | 0xE2;   // Shift+VK_OEM_102 (US: Shift+-)
    case '"': return kShift | '2';    // (US: Shift+VK_OEM_7)
    case '+': return kShift | 0xBB;   // Shift+; (US: Shift+=)
    case '*': return kShift | 0xBA;   // Shift+: (US: Shift+8)
    case '(': return kShift | '8';
    case ')': return kShift | '9';
    default: return UsLayoutScan(c);
    }
}

}  // namespace velorin::testing
