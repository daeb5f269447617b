#pragma once
// What a received block becomes before it is typed or shown: its bytes up to the first zero
// byte, with a carriage return and a line feed appended as the settings say. Portable; the
// bytes stay ANSI (code page 932).

#include <span>
#include <string>
#include <string_view>

namespace velorin {

// `block` is the receive buffer of one event: the bytes read, then zeros if fewer came. The
// text ends at the first zero byte and never takes more than the block holds.
std::string ReceivedText(std::span<const char> block, bool addCR, bool addLF);

// True when the text, read as a key string, ends in the first byte of a character pair (a byte of
// 0x80 or above that the parser would post together with the end of the text): the event came
// between the two bytes of a double-byte character, and its second byte is still on the way.
bool EndsInsideCharacterPair(std::string_view text);

// The receive box after one more block: what it held, the block's text and one line feed.
std::string ReceiveBoxWithBlock(std::string_view boxText, std::string_view receivedText);

}  // namespace velorin
