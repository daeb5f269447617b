#pragma once
// What a received block's text is, and where it may be cut. Portable; the bytes stay code page
// 932. Owns no state.
// Promises:
//   - A block's text is its bytes up to the first zero byte, then CR and LF as Add_CR and Add_LF
//     say (CR first).
//   - What pairs with what follows how the text will be typed: as a key string (the parser's
//     rule), or as it stands (Notation=0: only double-byte characters pair).
//   - The receive box shows what came, a line feed after each scan's end.
//   - In `encoding` keUtf8 a character is its UTF-8 sequence: nothing pairs across characters.

#include "velorin/sendkey/key_action.h"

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
bool EndsInsideCharacterPair(std::string_view text, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// The same for a text typed as it stands (no notation): true when its last byte is the first
// byte of a double-byte character whose second byte has not come. Bytes pair as TypedAsItStands
// pairs them.
bool EndsInsideDoubleByteCharacter(std::string_view text, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// EndsCleanly for a text typed as it stands: no notation is ever open, so only a byte of 0x80 or
// above standing alone at the end (a cut pair, or a half-width katakana, which takes the byte
// after it) keeps the next text from meaning what it would have meant after the whole.
bool EndsCleanlyAsItStands(std::string_view text, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// The key string that types `text` as it stands: every character the key-string notation reads
// as notation ("+ ^ % ~ ( ) { }") in its escape ("{+}" ... "{{}", "{}}"), double-byte
// characters kept whole (their second byte may be "{" or "}"), everything else as it came.
std::string TypedAsItStands(std::string_view text, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// True when the text, read as a key string, can be typed on its own and the next text after it
// means what it would have meant after the whole: it does not end inside a character pair,
// inside a "{" key name, after a modifier, or inside a modifier's "(" group.
bool EndsCleanly(std::string_view text, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// The receive box after one more block: what it held and the block's text, then one line feed
// when the block ends a scan (a block cut from a longer scan runs on into the next).
std::string ReceiveBoxWithBlock(std::string_view boxText, std::string_view receivedText, bool endsScan = true);

}  // namespace velorin
