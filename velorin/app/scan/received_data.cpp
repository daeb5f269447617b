#include "velorin/app/scan/received_data.h"

#include "platform/code_page_932.h"
#include "platform/utf8.h"
#include "velorin/sendkey/key_string_parser.h"

#include <algorithm>
#include <cstdint>

namespace velorin {

std::string ReceivedText(std::span<const char> block, bool addCR, bool addLF) {
    const std::string_view bytes(block.data(), block.size());
    std::string text(bytes.substr(0, bytes.find('\0')));
    if (addCR) text += '\r';
    if (addLF) text += '\n';
    return text;
}

bool EndsInsideCharacterPair(std::string_view text, TKeyTextEncoding encoding) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return false;
    // The parser decides what pairs with what (brace tokens and modifiers included), so ask it.
    bool lastIsCutPair = false;
    const CharToKeyFn anyKey = [](std::uint8_t, TModifiers&) -> std::uint8_t { return 0x41; };
    const TKeyParseResult result = ParseKeyString(
        text, anyKey,
        [&](const TKeyAction& action) {
            lastIsCutPair = (action.Kind == TKeyActionKind::kaCharPair && action.SecondByte == 0) ||
                            (action.Kind == TKeyActionKind::kaUnicode && action.CodePoint == 0);
        },
        encoding);
    if (lastIsCutPair && encoding == TKeyTextEncoding::keUtf8) lastIsCutPair = plat::EndsInsideUtf8Sequence(text);
    return result.End == TKeyParseEnd::kpeEndOfString && lastIsCutPair;
}

namespace {

// How many bytes the character at `i` takes when typed as it stands: a byte of 0x80 or above
// takes the byte after it, except that a single-byte character never takes a lead byte.
std::size_t PlainCharacterLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x80 || i + 1 >= text.size()) return 1;
    const auto second = static_cast<std::uint8_t>(text[i + 1]);
    return plat::IsLeadByte932(byte) || !plat::IsLeadByte932(second) ? 2 : 1;
}

// Where the last character typed as it stands begins.
std::size_t LastPlainCharacter(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i += PlainCharacterLength(text, i)) last = i;
    return last;
}

}  // namespace

bool EndsInsideDoubleByteCharacter(std::string_view text, TKeyTextEncoding encoding) {
    if (encoding == TKeyTextEncoding::keUtf8) return plat::EndsInsideUtf8Sequence(text);
    return !text.empty() && plat::IsLeadByte932(static_cast<std::uint8_t>(text.back())) &&
           LastPlainCharacter(text) == text.size() - 1;
}

bool EndsCleanlyAsItStands(std::string_view text, TKeyTextEncoding encoding) {
    if (text.find('\0') != std::string_view::npos) return false;
    if (encoding == TKeyTextEncoding::keUtf8) return !plat::EndsInsideUtf8Sequence(text);
    return text.empty() || static_cast<std::uint8_t>(text.back()) < 0x80 || LastPlainCharacter(text) != text.size() - 1;
}

std::string TypedAsItStands(std::string_view text, TKeyTextEncoding encoding) {
    std::string keys;
    keys.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x80) {
            // Paired as the parser pairs it, so the second byte is never taken for notation; a
            // UTF-8 sequence is taken as the parser takes it (a well-formed one holds no ASCII).
            const std::size_t length = encoding == TKeyTextEncoding::keUtf8
                                           ? std::min(plat::Utf8ClaimedLength(byte), text.size() - i)
                                           : PlainCharacterLength(text, i);
            keys.append(text.substr(i, length));
            i += length - 1;
        } else if (std::string_view("+^%~(){}").find(text[i]) != std::string_view::npos) {
            keys.append("{").append(1, text[i]).append("}");
        } else {
            keys += text[i];
        }
    }
    return keys;
}

bool EndsCleanly(std::string_view text, TKeyTextEncoding encoding) {
    if (text.find('\0') != std::string_view::npos) return false;
    // Whatever state the text leaves the parser in shows on a plain letter after it: a cut pair
    // takes it as second byte, an open key name swallows it, a modifier or group shifts it.
    std::string probe(text);
    probe += 'a';
    TKeyAction last;
    const CharToKeyFn plainKey = [](std::uint8_t, TModifiers&) -> std::uint8_t { return 0x41; };
    const TKeyParseResult result = ParseKeyString(
        probe, plainKey, [&](const TKeyAction& action) { last = action; }, encoding);
    return result.End != TKeyParseEnd::kpeUnclosedBrace && last == TKeyAction::Key(0x41, 1, TModifiers{});
}

std::string ReceiveBoxWithBlock(std::string_view boxText, std::string_view receivedText, bool endsScan) {
    std::string text;
    text.reserve(boxText.size() + receivedText.size() + 1);
    text.append(boxText).append(receivedText);
    if (endsScan) text.push_back('\n');
    return text;
}

}  // namespace velorin
