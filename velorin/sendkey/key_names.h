#pragma once
// Key names of braced tokens ({ENTER}, {F5 2}) and the use of a character-to-key mapping.
// Portable: the layout's mapping itself (VkKeyScanA) is Windows and lives in sendkey_win.

#include "velorin/sendkey/key_action.h"

#include <cstdint>
#include <string_view>

namespace velorin {

// The virtual-key code of a key name, matched as a whole with the case of a-z ignored (no
// other byte is folded), or 0 when the name is not known.
std::uint8_t KeyNameToVirtualKey(std::string_view name);

// Sets modifier flags for the shift state (high byte) of a VkKeyScanA result. The state is read
// as a number, not bit by bit: 2 (Control alone) sets nothing and 4 (Alt alone) sets Shift.
// Flags already set stay set.
void ApplyShiftState(std::uint8_t shiftState, TModifiers& flags);

// Splits a VkKeyScanA result: applies its shift state and returns its virtual-key code. -1
// (no key types the character) gives key 255 and no flag.
std::uint8_t VirtualKeyFromScanResult(std::int16_t scanResult, TModifiers& flags);

}  // namespace velorin
