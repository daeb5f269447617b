/*
 * Trims a received block to text, asks the key-string parser whether such a text stops halfway
 * through a pair, and appends text to the receive box's contents.
 */
#include "velorin/app/received_data.h"

#include "velorin/sendkey/key_string_parser.h"

namespace velorin {

std::string ReceivedText(std::span<const char> block, bool addCR, bool addLF) {
    const std::string_view bytes(block.data(), block.size());
    // With no zero byte, find gives npos and substr takes the whole block.
    std::string text(bytes.substr(0, bytes.find('\0')));
    if (addCR) text += '\r';
    if (addLF) text += '\n';
    return text;
}

bool EndsInsideCharacterPair(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return false;
    // The parser decides what pairs with what (brace tokens and modifiers included), so ask it.
    bool lastIsCutPair = false;
    const CharToKeyFn anyKey = [](std::uint8_t, TModifiers&) -> std::uint8_t { return 0x41; };
    const TKeyParseResult result = ParseKeyString(text, anyKey, [&](const TKeyAction& action) {
        // Each action overwrites the flag, so after the parse it describes only the last one.
        lastIsCutPair = action.Kind == TKeyActionKind::kaCharPair && action.SecondByte == 0;
    });
    return result.End == TKeyParseEnd::kpeEndOfString && lastIsCutPair;
}

std::string ReceiveBoxWithBlock(std::string_view boxText, std::string_view receivedText) {
    std::string text;
    text.reserve(boxText.size() + receivedText.size() + 1);
    text.append(boxText).append(receivedText).push_back('\n');
    return text;
}

}  // namespace velorin
