#pragma once
// Code page 932 (Shift-JIS), the ANSI code page of Velorin's texts and received data.

#include <cstdint>

namespace plat {

// The first byte of a double-byte character. Bytes 0xA1 to 0xDF are single-byte characters
// (half-width katakana); a second byte may be any of 0x40 to 0xFC, "\", "{" and "}" among them.
constexpr bool IsLeadByte932(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// A byte that code page 932 takes as the second of a double-byte character: the pair is one
// character (one UTF-16 unit, mapped or not). What a lead byte and any other byte become is
// not one character.
constexpr bool IsTrailByte932(std::uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

}  // namespace plat
