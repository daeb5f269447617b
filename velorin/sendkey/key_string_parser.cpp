#include "velorin/sendkey/key_string_parser.h"

#include "velorin/sendkey/key_names.h"

#include "platform/code_page_932.h"
#include "platform/str_to_int.h"
#include "platform/utf8.h"

#include <algorithm>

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

std::string CountTooLargeMessage(std::string_view utf8Count) {
    return "'" + std::string(utf8Count) + "' は繰り返し回数の上限 " + std::to_string(kMostRepeats) + " を超えています";
}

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
        if (*count > kMostRepeats) {
            result.CountTooLarge = true;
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

namespace {

// One pass over a key string: the modifiers waiting for the next key, and whether a group holds
// them for several. Each Read step takes one token and delivers what it types.
class KeyStringReader {
public:
    KeyStringReader(std::string_view keys, const CharToKeyFn& charToKey, const KeyActionSink& onAction,
                    TKeyTextEncoding encoding)
        : keys_(keys), charToKey_(charToKey), onAction_(onAction), encoding_(encoding) {}

    TKeyParseResult Read() {
        while (pos_ < keys_.size()) {
            if (std::optional<TKeyParseResult> end = ReadToken()) return *end;
        }
        return {TKeyParseEnd::kpeEndOfString, {}};
    }

private:
    // One token at pos_; a result when the string cannot go on.
    std::optional<TKeyParseResult> ReadToken() {
        const auto byte = static_cast<std::uint8_t>(keys_[pos_]);
        if (byte == '{') return ReadBraceToken();
        ++pos_;
        if (byte == '+') {
            flags_.Shift = true;
        } else if (byte == '^') {
            flags_.Ctrl = true;
        } else if (byte == '%') {
            flags_.Alt = true;
        } else if (byte == '~') {
            Deliver(TKeyAction::Key(0x13, 1, flags_));  // VK_PAUSE, the same key as {BREAK}
        } else if (byte == '(' && flags_.Any()) {
            inGroup_ = true;
        } else if (byte == ')' && inGroup_) {
            inGroup_ = false;
        } else if (byte >= 0x80 && encoding_ == TKeyTextEncoding::keUtf8) {
            ReadUtf8Character(byte);
        } else if (byte >= 0x80) {
            ReadHighByte(byte);
        } else {
            ReadCharacter(byte);
        }
        return std::nullopt;
    }

    // A named key or a character in braces, with its repeat count.
    std::optional<TKeyParseResult> ReadBraceToken() {
        const size_t close = FindClosingBrace(keys_, pos_);
        if (close == std::string_view::npos) return TKeyParseResult{TKeyParseEnd::kpeUnclosedBrace, {}};
        const std::string_view name = keys_.substr(pos_ + 1, close - pos_ - 1);
        const TBraceToken token = ParseBraceToken(name, flags_, charToKey_);
        if (!token.CountValid) return TKeyParseResult{TKeyParseEnd::kpeBadCount, std::string(token.CountText)};
        if (token.CountTooLarge) {
            return TKeyParseResult{TKeyParseEnd::kpeCountTooLarge, std::string(token.CountText)};
        }
        const std::string_view keyName = name.substr(0, name.find(' '));
        const auto first = keyName.size() == 1 ? static_cast<std::uint8_t>(keyName[0]) : std::uint8_t{0};
        if (token.VirtualKey == kNoVirtualKey && !flags_.Any() && first >= 0x20 && first < 0x80) {
            for (std::int32_t i = 0; i < token.RepeatCount; ++i) Deliver(TKeyAction::Char(first));  // as below
        } else {
            Deliver(TKeyAction::Key(token.VirtualKey, token.RepeatCount, flags_));
        }
        pos_ = close + 1;
        return std::nullopt;
    }

    // A byte of 0x80 or above, already passed. Whatever follows goes with it, even the
    // terminating zero (the pair is still sent), except that a single-byte character never takes
    // the lead byte of a double-byte one: that would leave its second byte alone and change both
    // characters.
    void ReadHighByte(std::uint8_t byte) {
        const bool hasSecond = pos_ < keys_.size();
        const auto second = hasSecond ? static_cast<std::uint8_t>(keys_[pos_]) : std::uint8_t{0};
        if (!IsLeadByte932(byte) && IsLeadByte932(second)) {
            Deliver(TKeyAction::Char(byte));
            return;
        }
        Deliver(TKeyAction::CharPair(byte, second));
        if (hasSecond) ++pos_;
    }

    // The first byte of a UTF-8 sequence, already passed: the sequence it claims, taken whole
    // whatever it holds (as a double-byte character takes its second byte), so that nothing of
    // a broken one is read as notation.
    void ReadUtf8Character(std::uint8_t byte) {
        const std::size_t start = pos_ - 1;
        const std::size_t claimed = std::min(plat::Utf8ClaimedLength(byte), keys_.size() - start);
        char32_t code = 0;
        if (plat::Utf8Sequence(keys_.substr(0, start + claimed), start, code) != claimed || claimed == 1) code = 0;
        pos_ = start + claimed;
        Deliver(TKeyAction::Unicode(code));
    }

    // Any other character, already passed: the key the layout types it with. No key of the
    // layout types it (the mapping says 0xFF): a key 0xFF would type nothing, so the character
    // goes as a character message, as double-byte ones do.
    void ReadCharacter(std::uint8_t byte) {
        const std::uint8_t virtualKey = charToKey_(byte, flags_);
        if (virtualKey == kNoVirtualKey && !flags_.Any() && byte >= 0x20) {
            Deliver(TKeyAction::Char(byte));
        } else {
            Deliver(TKeyAction::Key(virtualKey, 1, flags_));
        }
    }

    void Deliver(const TKeyAction& action) {
        onAction_(action);
        if (!inGroup_) ClearModifiers(flags_);
    }

    std::string_view keys_;
    const CharToKeyFn& charToKey_;
    const KeyActionSink& onAction_;
    const TKeyTextEncoding encoding_;
    size_t pos_ = 0;
    TModifiers flags_;
    bool inGroup_ = false;
};

}  // namespace

TKeyParseResult ParseKeyString(std::string_view keys, const CharToKeyFn& charToKey, const KeyActionSink& onAction,
                               TKeyTextEncoding encoding) {
    // The string ends at its first zero byte.
    return KeyStringReader(keys.substr(0, keys.find('\0')), charToKey, onAction, encoding).Read();
}

}  // namespace velorin
