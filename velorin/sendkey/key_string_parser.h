#pragma once
// The key-string notation, read from left to right into key actions. Portable: the character
// mapping comes in as a function, and the actions go out to a sink one at a time, so typing can
// follow parsing key by key.
//
// The notation:
// - "+" Shift, "^" Ctrl, "%" Alt for the next action; a modifier then "(" keeps the modifiers
//   for every action up to ")";
// - "~" the Break key;
// - "{NAME}" or "{NAME count}" a named key (or the key of the name's first character), repeated;
// - a byte of 0x80 or above: a character message together with the byte after it (a single-byte
//   character alone when that byte starts a double-byte character); in a UTF-8 key string, the
//   whole character its sequence makes, so notation after it is notation as after any other;
// - anything else typed through the mapping.

#include "velorin/sendkey/key_action.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velorin {

// Maps one character byte to the virtual key that types it and sets the flags it needs.
using CharToKeyFn = std::function<std::uint8_t(std::uint8_t character, TModifiers& flags)>;
using KeyActionSink = std::function<void(const TKeyAction& action)>;

// Parses `keys` up to its first zero byte (or its end), handing each action to `onAction` as
// soon as it is complete. Returns how the parse ended; nothing after an unclosed "{" or a bad
// count is handed on. In `encoding` keUtf8 a byte of 0x80 or above takes the bytes its sequence
// claims (as many as there are) and makes one kaUnicode action: its code point, or 0 when they
// are no well-formed character.
TKeyParseResult ParseKeyString(std::string_view keys, const CharToKeyFn& charToKey, const KeyActionSink& onAction,
                               TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// The largest repeat count typed; a larger one stops the string like a count that is no number.
// Why: see docs/behaviour.md, "Key strings".
inline constexpr std::int32_t kMostRepeats = 1000;

// The conversion error's text for a count above kMostRepeats (`utf8Count` as it stood).
std::string CountTooLargeMessage(std::string_view utf8Count);

struct TBraceToken {
    bool CountValid = true;
    bool CountTooLarge = false;  // valid, but above kMostRepeats: nothing is mapped
    std::uint16_t VirtualKey = 0;
    std::int32_t RepeatCount = 1;
    std::string_view CountText;  // the text after the first space, when there is one
};

// Reads the text between "{" and its closing "}": name, optional count after the first space.
// A name that is not a key name maps its first byte (the zero byte for an empty name), which
// may set flags. With a bad count, CountValid is false and nothing is mapped; likewise with a
// count above kMostRepeats, which sets CountTooLarge.
TBraceToken ParseBraceToken(std::string_view token, TModifiers& flags, const CharToKeyFn& charToKey);

// A repeat count, read with the platform's integer conversion (plat::StrToInt): leading spaces,
// then a signed decimal, or "$", "x", "X", "0x", "0X" and up to 32 bits of hexadecimal. Nothing
// may follow. Anything else, the empty text included, gives no value.
std::optional<std::int32_t> ParseRepeatCount(std::string_view text);

}  // namespace velorin
