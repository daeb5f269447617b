#pragma once
// What the key-string parser yields: key actions, and the way a parse ended.

#include <cstdint>
#include <string>

namespace velorin {

// The parser's modifier flags. They are only ever set to true, except by ClearModifiers.
struct TModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;

    bool Any() const { return Shift || Ctrl || Alt; }
    friend bool operator==(const TModifiers&, const TModifiers&) = default;
};

inline void ClearModifiers(TModifiers& flags) { flags = TModifiers{}; }

enum class TKeyActionKind : std::uint8_t {
    kaKey,       // press and release VirtualKey RepeatCount times, with the modifiers
    kaCharPair,  // two character messages, FirstByte then SecondByte
    kaChar,      // one character message, FirstByte
    kaUnicode,   // one character of a UTF-8 key string: CodePoint (0: bytes that are no character)
};

// What the bytes of a key string are: code page 932 (the received data's, and the settings
// file's), or UTF-8 (a reader that sends UTF-8).
enum class TKeyTextEncoding : std::uint8_t { keShiftJis, keUtf8 };

struct TKeyAction {
    TKeyActionKind Kind = TKeyActionKind::kaKey;
    std::uint16_t VirtualKey = 0;  // 0 to 255
    std::int32_t RepeatCount = 1;  // zero or below sends nothing
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    std::uint8_t FirstByte = 0;
    std::uint8_t SecondByte = 0;
    char32_t CodePoint = 0;

    static TKeyAction Key(std::uint16_t virtualKey, std::int32_t repeatCount, TModifiers flags) {
        return {TKeyActionKind::kaKey, virtualKey, repeatCount, flags.Shift, flags.Ctrl, flags.Alt, 0, 0, 0};
    }
    static TKeyAction CharPair(std::uint8_t first, std::uint8_t second) {
        return {TKeyActionKind::kaCharPair, 0, 1, false, false, false, first, second, 0};
    }
    static TKeyAction Char(std::uint8_t byte) {
        return {TKeyActionKind::kaChar, 0, 1, false, false, false, byte, 0, 0};
    }
    static TKeyAction Unicode(char32_t codePoint) {
        return {TKeyActionKind::kaUnicode, 0, 1, false, false, false, 0, 0, codePoint};
    }
    friend bool operator==(const TKeyAction&, const TKeyAction&) = default;
};

enum class TKeyParseEnd : std::uint8_t {
    kpeEndOfString,    // the terminating zero was reached
    kpeUnclosedBrace,  // a "{" has no closing "}"
    kpeBadCount,       // a braced token's repeat count is not an integer; see CountText
    kpeCountTooLarge,  // a braced token's repeat count is above kMostRepeats; see CountText
};

struct TKeyParseResult {
    TKeyParseEnd End = TKeyParseEnd::kpeEndOfString;
    std::string CountText;  // with kpeBadCount and kpeCountTooLarge: the count text as it stood (ANSI bytes)

    friend bool operator==(const TKeyParseResult&, const TKeyParseResult&) = default;
};

}  // namespace velorin
