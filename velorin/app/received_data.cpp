#include "velorin/app/received_data.h"

namespace velorin {

std::string ReceivedText(std::span<const char> block, bool addCR, bool addLF) {
    const std::string_view bytes(block.data(), block.size());
    std::string text(bytes.substr(0, bytes.find('\0')));
    if (addCR) text += '\r';
    if (addLF) text += '\n';
    return text;
}

std::string ReceiveBoxWithBlock(std::string_view boxText, std::string_view receivedText) {
    std::string text;
    text.reserve(boxText.size() + receivedText.size() + 1);
    text.append(boxText).append(receivedText).push_back('\n');
    return text;
}

}  // namespace velorin
