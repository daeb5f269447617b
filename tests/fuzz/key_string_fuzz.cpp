// Feeds arbitrary bytes to the key-string parser. The input sits in a buffer of exactly its size,
// so AddressSanitizer reports any read past the end; the checks below hold for every input.

#include "velorin/sendkey/key_names.h"
#include "platform/code_page_932.h"
#include "platform/utf8.h"
#include "velorin/sendkey/key_string_parser.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A mapping that sets flags from the character, like shifted and AltGr characters do.
std::uint8_t FuzzCharToKey(std::uint8_t c, velorin::TModifiers& flags) {
    velorin::ApplyShiftState(static_cast<std::uint8_t>(c % 9), flags);
    return c;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

using plat::IsLeadByte932;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::vector<char> exact(data, data + size);
    const std::string_view keys(exact.data(), exact.size());
    const std::string_view untilZero = keys.substr(0, keys.find('\0'));

    // Without notation, the bytes come out as they went in (FuzzCharToKey gives each byte as its
    // key), and a double-byte character is never split between two actions.
    const bool plainText = untilZero.find_first_of("{}+^%~()") == std::string_view::npos;
    std::string typed;
    size_t actions = 0;
    const velorin::TKeyParseResult result =
        velorin::ParseKeyString(keys, FuzzCharToKey, [&](const velorin::TKeyAction& action) {
            ++actions;
            Check(action.VirtualKey <= 255);
            switch (action.Kind) {
            case velorin::TKeyActionKind::kaKey: typed += static_cast<char>(action.VirtualKey); break;
            case velorin::TKeyActionKind::kaChar:
                Check(!IsLeadByte932(action.FirstByte));
                typed += static_cast<char>(action.FirstByte);
                break;
            case velorin::TKeyActionKind::kaCharPair:
                Check(IsLeadByte932(action.FirstByte) || !IsLeadByte932(action.SecondByte));
                typed += static_cast<char>(action.FirstByte);
                if (action.SecondByte != 0) typed += static_cast<char>(action.SecondByte);
                break;
            case velorin::TKeyActionKind::kaUnicode: Check(false); break;  // UTF-8 strings only
            }
        });
    if (plainText) Check(typed == untilZero);
    // Every action consumes at least one byte.
    Check(actions <= untilZero.size());
    if (result.End == velorin::TKeyParseEnd::kpeBadCount) {
        Check(untilZero.find(result.CountText) != std::string_view::npos);
        Check(!velorin::ParseRepeatCount(result.CountText).has_value());
    } else if (result.End == velorin::TKeyParseEnd::kpeCountTooLarge) {
        // A valid count, only too many: nothing of its token was typed.
        Check(untilZero.find(result.CountText) != std::string_view::npos);
        const auto count = velorin::ParseRepeatCount(result.CountText);
        Check(count.has_value() && *count > velorin::kMostRepeats);
    } else {
        Check(result.CountText.empty());
    }

    // Read as UTF-8, the same bytes without notation come out as they went in whenever they are
    // well-formed: each character whole, ASCII as its key; bytes that are no character make a
    // character 0 and never more actions than bytes.
    std::string typedUtf8;
    bool wellFormed = true;
    size_t utf8Actions = 0;
    velorin::ParseKeyString(
        keys, FuzzCharToKey,
        [&](const velorin::TKeyAction& action) {
            ++utf8Actions;
            if (action.Kind == velorin::TKeyActionKind::kaUnicode) {
                if (action.CodePoint == 0) wellFormed = false;
                Check(action.CodePoint >= 0x80 || action.CodePoint == 0);
                plat::AppendUtf8(typedUtf8, action.CodePoint);
            } else if (action.Kind == velorin::TKeyActionKind::kaKey) {
                typedUtf8 += static_cast<char>(action.VirtualKey);
            } else {
                Check(action.Kind == velorin::TKeyActionKind::kaChar && action.FirstByte < 0x80);
                typedUtf8 += static_cast<char>(action.FirstByte);
            }
        },
        velorin::TKeyTextEncoding::keUtf8);
    Check(utf8Actions <= untilZero.size());
    if (plainText && wellFormed) Check(typedUtf8 == untilZero);

    // A plain optionally-signed decimal must agree with the standard conversion.
    std::string_view count = untilZero;
    if (!count.empty() && count.find_first_not_of("+-0123456789") == std::string_view::npos && count[0] != '+') {
        std::int32_t expected = 0;
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), expected);
        const bool valid = error == std::errc() && end == count.data() + count.size();
        const auto parsed = velorin::ParseRepeatCount(count);
        Check(parsed.has_value() == valid);
        if (valid) Check(*parsed == expected);
    }
    return 0;
}
