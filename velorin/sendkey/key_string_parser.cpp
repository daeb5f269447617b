#include "velorin/sendkey/key_string_parser.h"

#include "velorin/sendkey/key_names.h"

#include "platform/code_page_932.h"
#include "platform/str_to_int.h"

namespace velorin {
namespace {

using plat::IsLeadByte932;

// What the character mapping gives for a character no key types.
constexpr std::uint8_t kNoVirtualKey = 0xFF;

// Where the token that starts after the "{" at `open` ends: the first "}", or the "}" right
// after it when there are two. npos when the string ends first.
size_t FindClosingBrace(std::string_view keys, size_t open) {
    const size_t first = keys.find('}', open + 1);
    if (first == std::string_view::npos) return first;
    return (first + 1 < keys.size() && keys[first + 1] == '}') ? first + 1 : first;
}

}  // namespace

std::optional<std::int32_t> ParseRepeatCount(std::string_view text) { return plat::StrToInt(text); }

TBraceToken ParseBraceToken(std::string_view token, TModifiers& flags, const CharToKeyFn& charToKey) {
    TBraceToken result;
    std::string_view name = token;
    const size_t space = token.find(' ');
    if (space != std::string_view::npos) {
        name = token.substr(0, space);
        result.CountText = token.substr(space + 1);
        const std::optional<std::int32_t> count = ParseRepeatCount(result.CountText);
        if (!count) {
            result.CountValid = false;
            return result;
        }
        result.RepeatCount = *count;
    }
    if (const std::uint8_t named = KeyNameToVirtualKey(name); named != 0) {
        result.VirtualKey = named;
    } else {
        const auto firstByte = name.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(name[0]);
        result.VirtualKey = charToKey(firstByte, flags);
    }
    return result;
}

TKeyParseResult ParseKeyString(std::string_view keys, const CharToKeyFn& charToKey, const KeyActionSink& onAction) {
    keys = keys.substr(0, keys.find('\0'));  // the string ends at its first zero byte
    TModifiers flags;
    bool inGroup = false;

    auto deliver = [&](const TKeyAction& action) {
        onAction(action);
        if (!inGroup) ClearModifiers(flags);
    };

    size_t pos = 0;
    while (pos < keys.size()) {
        const auto byte = static_cast<std::uint8_t>(keys[pos]);
        if (byte == '{') {
            const size_t close = FindClosingBrace(keys, pos);
            if (close == std::string_view::npos) return {TKeyParseEnd::kpeUnclosedBrace, {}};
            const std::string_view name = keys.substr(pos + 1, close - pos - 1);
            const TBraceToken token = ParseBraceToken(name, flags, charToKey);
            if (!token.CountValid) return {TKeyParseEnd::kpeBadCount, std::string(token.CountText)};
            const std::string_view keyName = name.substr(0, name.find(' '));
            const auto first = keyName.size() == 1 ? static_cast<std::uint8_t>(keyName[0]) : std::uint8_t{0};
            if (token.VirtualKey == kNoVirtualKey && !flags.Any() && first >= 0x20 && first < 0x80) {
                for (std::int32_t i = 0; i < token.RepeatCount; ++i) deliver(TKeyAction::Char(first));  // as above
            } else {
                deliver(TKeyAction::Key(token.VirtualKey, token.RepeatCount, flags));
            }
            pos = close + 1;
        } else if (byte == '+') {
            flags.Shift = true;
            ++pos;
        } else if (byte == '^') {
            flags.Ctrl = true;
            ++pos;
        } else if (byte == '%') {
            flags.Alt = true;
            ++pos;
        } else if (byte == '~') {
            deliver(TKeyAction::Key(0x13, 1, flags));  // VK_PAUSE, the same key as {BREAK}
            ++pos;
        } else if (byte == '(' && flags.Any()) {
            inGroup = true;
            ++pos;
        } else if (byte == ')' && inGroup) {
            inGroup = false;
            ++pos;
        } else if (byte >= 0x80) {
            // Whatever follows goes with it, even the terminating zero (the pair is still sent),
            // except that a single-byte character never takes the lead byte of a double-byte
            // one: that would leave its second byte alone and change both characters.
            const bool hasSecond = pos + 1 < keys.size();
            const auto second = hasSecond ? static_cast<std::uint8_t>(keys[pos + 1]) : std::uint8_t{0};
            if (!IsLeadByte932(byte) && IsLeadByte932(second)) {
                deliver(TKeyAction::Char(byte));
                ++pos;
            } else {
                deliver(TKeyAction::CharPair(byte, second));
                pos += hasSecond ? 2 : 1;
            }
        } else {
            const std::uint8_t virtualKey = charToKey(byte, flags);
            // No key of the keyboard layout types it (the mapping says 0xFF): a key 0xFF would
            // type nothing, so the character goes as a character message, as double-byte ones do.
            if (virtualKey == kNoVirtualKey && !flags.Any() && byte >= 0x20) {
                deliver(TKeyAction::Char(byte));
            } else {
                deliver(TKeyAction::Key(virtualKey, 1, flags));
            }
            ++pos;
        }
    }
    return {TKeyParseEnd::kpeEndOfString, {}};
}

}  // namespace velorin
