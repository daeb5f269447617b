#include "velorin/sendkey/key_string_parser.h"

#include "us_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velorin {
namespace {

// One action as text: "41" key 0x41, "09x3" with count 3, "41:SC" with Shift and Ctrl,
// "P82A0" a character pair.
std::string Describe(const TKeyAction& a) {
    char text[32];
    if (a.Kind == TKeyActionKind::kaCharPair) {
        std::snprintf(text, sizeof text, "P%02X%02X", a.FirstByte, a.SecondByte);
        return text;
    }
    if (a.Kind == TKeyActionKind::kaChar) {
        std::snprintf(text, sizeof text, "C%02X", a.FirstByte);
        return text;
    }
    if (a.Kind == TKeyActionKind::kaUnicode) {
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(a.CodePoint));
        return text;
    }
    std::snprintf(text, sizeof text, "%02X", a.VirtualKey);
    std::string out = text;
    if (a.RepeatCount != 1) out += "x" + std::to_string(a.RepeatCount);
    if (a.Shift || a.Ctrl || a.Alt) {
        out += ":";
        if (a.Shift) out += "S";
        if (a.Ctrl) out += "C";
        if (a.Alt) out += "A";
    }
    return out;
}

struct Parsed {
    std::string actions;
    TKeyParseResult result;
};

// The input is copied into a buffer of exactly its size, so a read past the end is caught by
// AddressSanitizer.
Parsed Parse(const std::string& keys, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis) {
    std::vector<char> exact(keys.begin(), keys.end());
    Parsed parsed;
    parsed.result = ParseKeyString(
        std::string_view(exact.data(), exact.size()), testing::UsLayoutCharToKey,
        [&](const TKeyAction& action) {
            if (!parsed.actions.empty()) parsed.actions += ' ';
            parsed.actions += Describe(action);
        },
        encoding);
    return parsed;
}

struct Case {
    std::string keys;
    std::string actions;
};

TEST(ParseKeyString, TypesTheNotationToTheEnd) {
    const Case cases[] = {
        {"", ""},
        {"abc", "41 42 43"},
        {"A", "41:S"},
        {"Ab", "41:S 42"},
        {"a1 .", "41 31 20 BE"},
        // Prefixes: for the next action only, repeatable and combinable, nothing when alone.
        {"+ab", "41:S 42"},
        {"+^a", "41:SC"},
        {"%+a", "41:SA"},
        {"^+%a", "41:SCA"},
        {"++a", "41:S"},
        {"%f", "46:A"},
        {"a+", "41"},
        {"^~", "13:C"},
        // Groups keep the flags, let the mapping add to them, and outlive ")" by one action.
        {"+(ab)c", "41:S 42:S 43:S"},
        {"+(ab)cd", "41:S 42:S 43:S 44"},
        {"^(Ab)", "41:SC 42:SC"},
        {"+((a))", "41:S 30:S"},
        {"+({TAB 2}a)", "09x2:S 41:S"},
        {"(a)", "39:S 41 30:S"},
        {")", "30:S"},
        // Braced tokens.
        {"{ENTER}", "0D"},
        {"{enter}", "0D"},
        {"{Enter}", "0D"},
        {"{TAB 3}", "09x3"},
        {"{TAB  3}", "09x3"},
        {"{F5 2}", "74x2"},
        {"{a 3}", "41x3"},
        {"{A 2}", "41x2:S"},
        {"{abc}", "41"},
        {"{}", "FF"},
        {"{ 3}", "FFx3"},
        {"{ENTER}}", "45:S"},
        {"{}}", "DD:S"},
        {"{a}}}", "41 DD:S"},
        {"{+}", "BB:S"},
        {"{^}", "36:S"},
        {"{%}", "35:S"},
        {"{~}", "C0:S"},
        {"{(}", "39:S"},
        {"{)}", "30:S"},
        {"{{}", "DB:S"},
        {"{SPACE}", "53:S"},
        {"~", "13"},
        // Counts: zero or below still make an action; hexadecimal is a 32-bit pattern.
        {"{TAB 0}", "09x0"},
        {"{TAB -2}", "09x-2"},
        {"{TAB +7}", "09x7"},
        {"{TAB 007}", "09x7"},
        {"{TAB $10}", "09x16"},
        {"{TAB x1f}", "09x31"},
        {"{TAB X1F}", "09x31"},
        {"{TAB 0x10}", "09x16"},
        {"{TAB 0XfF}", "09x255"},
        {"{TAB $FFFFFFFF}", "09x-1"},
        {"{TAB $000000002}", "09x2"},
        {"{TAB 1000}", "09x1000"},
        {"{TAB -2147483648}", "09x-2147483648"},
        {"+{TAB 0}a", "09x0:S 41"},
        // Bytes of 0x80 and above take the next byte along, whatever it is.
        {"\x82\xA0", "P82A0"},
        {"+\x82\xA0" "a", "P82A0 41"},
        {"\xB1{", "PB17B"},
        {"\xB1" "ab", "PB161 42"},
        {"\x82", "P8200"},
        {"a\x82", "41 P8200"},
        // ...but a single-byte character never takes a lead byte: both characters stay whole.
        {"\xB1\x83\x41", "CB1 P8341"},
        {"\xB1\xB2\x83\x7D", "PB1B2 P837D"},
        {"\xDF\xE0\x40", "CDF PE040"},
        {"\xA0\xFC\x40", "CA0 PFC40"},
        {"\xFD\x81\x40", "CFD P8140"},
        {"\x81\x81", "P8181"},       // a lead byte takes any byte, a lead byte too
        {"\xB1\xA0", "PB1A0"},
        // The string ends at its first zero byte.
        {std::string("a\0b", 3), "41"},
        {std::string("\x82\0b", 3), "P8200"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.keys);
        EXPECT_EQ(parsed.actions, c.actions) << "keys '" << c.keys << "'";
        EXPECT_EQ(parsed.result.End, TKeyParseEnd::kpeEndOfString) << "keys '" << c.keys << "'";
    }
}

// A UTF-8 key string is read in characters: a sequence is one action whatever its length, and the
// notation after it is notation. The same bytes read as code page 932 pair the "{" away.
TEST(ParseKeyString, AUtf8StringIsReadInCharacters) {
    const Case cases[] = {
        {"\xE5\x90\x8D{TAB}\xE5\x89\x8D\r", "U+540D 09 U+524D 0D"},  // 名{TAB}前 CR
        {"+\xE5\x90\x8D" "a", "U+540D 41"},  // a modifier before a character is dropped after it
        {"\xC3\xA9+a", "U+00E9 41:S"},
        {"\xED\x95\x9C\xEA\xB8\x80\xF0\xA0\xAE\xB7", "U+D55C U+AE00 U+20BB7"},  // 한글𠮷
        {"\xF0\x9F\x98\x80{ENTER}", "U+1F600 0D"},
        {"+(\xE5\x90\x8D" "a)", "U+540D 41:S"},
        // Bytes that make no character take what their first byte claims, no notation among it.
        {"\xE5{T", "U+0000"},
        {"\xFF{ENTER}", "U+0000 0D"},
        {"A\xE5\x90", "41:S U+0000"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.keys, TKeyTextEncoding::keUtf8);
        EXPECT_EQ(parsed.actions, c.actions) << c.keys;
        EXPECT_EQ(parsed.result.End, TKeyParseEnd::kpeEndOfString) << c.keys;
    }
    EXPECT_EQ(Parse("\xE5\x90\x8D{TAB}").actions, "PE590 P8D7B 54:S 41:S 42:S DD:S") << "as code page 932";
}

TEST(ParseKeyString, ACharacterNoKeyTypesGoesAsACharacter) {
    // "|" has no key in the stand-in layout (as "(" has none in Wine's layout under Xvfb).
    const Case cases[] = {
        {"a|b", "41 C7C 42"},
        {"{|}{| 2}{| 0}", "C7C C7C C7C"},
        {"+|", "FF:S"},        // with a modifier it stays a key: a character cannot carry one
        {"{|x}", "FF"},        // a longer unknown name keeps its first byte's key
        {"\x01", "FF"},       // a control character is no text
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.keys).actions, c.actions) << "keys '" << c.keys << "'";
}

TEST(ParseKeyString, UnclosedBraceStopsAfterWhatCameBefore) {
    const Case cases[] = {
        {"ab{cd", "41 42"},
        {"{", ""},
        {"{ENTER", ""},
        {"+a{TAB 3", "41:S"},
        {std::string("a{b\0}", 5), "41"},
        {"\x82{{", "P827B"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.keys);
        EXPECT_EQ(parsed.actions, c.actions) << "keys '" << c.keys << "'";
        EXPECT_EQ(parsed.result.End, TKeyParseEnd::kpeUnclosedBrace) << "keys '" << c.keys << "'";
    }
}

TEST(ParseKeyString, BadCountStopsAndCarriesTheCountText) {
    struct BadCase {
        std::string keys;
        std::string actions;
        std::string countText;
    };
    const BadCase cases[] = {
        {"{TAB x}", "", "x"},
        {"{TAB }", "", ""},
        {"{TAB 3 }", "", "3 "},
        {"{a 3}}", "", "3}"},
        {"ab{TAB x}cd", "41 42", "x"},
        {"{TAB  }", "", " "},
        {"{TAB 1e3}", "", "1e3"},
        {"{TAB - 1}", "", "- 1"},
        {"{TAB -$1}", "", "-$1"},
        {"{TAB $}", "", "$"},
        {"{TAB 0x}", "", "0x"},
        {"{TAB $-1}", "", "$-1"},
        {"{TAB 2147483648}", "", "2147483648"},
        {"{TAB -2147483649}", "", "-2147483649"},
        {"{TAB 99999999999999999999}", "", "99999999999999999999"},
        {"{TAB $100000000}", "", "$100000000"},
        {"{TAB 3\t}", "", "3\t"},
        {"{TAB \x82\x50}", "", "\x82\x50"},
    };
    for (const BadCase& c : cases) {
        const Parsed parsed = Parse(c.keys);
        EXPECT_EQ(parsed.actions, c.actions) << "keys '" << c.keys << "'";
        EXPECT_EQ(parsed.result.End, TKeyParseEnd::kpeBadCount) << "keys '" << c.keys << "'";
        EXPECT_EQ(parsed.result.CountText, c.countText) << "keys '" << c.keys << "'";
    }
}

// A count the reader cannot have meant stops the string as a bad count does, and carries its
// text for the box; up to the bound, and at or below zero, counts are what they always were.
TEST(ParseKeyString, ACountAboveTheBoundStopsAndCarriesTheCountText) {
    struct CountCase {
        std::string keys;
        TKeyParseEnd end;
        std::size_t actions;  // how many actions went out
    };
    const CountCase cases[] = {
        {"{TAB 1000}", TKeyParseEnd::kpeEndOfString, 1},
        {"{| 1000}", TKeyParseEnd::kpeEndOfString, 1000},  // a character no key types: one action each
        {"{TAB -5}", TKeyParseEnd::kpeEndOfString, 1},
        {"x{TAB 1001}y", TKeyParseEnd::kpeCountTooLarge, 1},
        {"{| 1001}", TKeyParseEnd::kpeCountTooLarge, 0},
        {"{TAB 2000000000}", TKeyParseEnd::kpeCountTooLarge, 0},
        {"{TAB $7FFFFFFF}", TKeyParseEnd::kpeCountTooLarge, 0},
    };
    for (const CountCase& c : cases) {
        std::size_t actions = 0;
        const TKeyParseResult result =
            ParseKeyString(c.keys, testing::UsLayoutCharToKey, [&](const TKeyAction&) { ++actions; });
        EXPECT_EQ(result.End, c.end) << c.keys;
        EXPECT_EQ(actions, c.actions) << c.keys;
        if (c.end == TKeyParseEnd::kpeCountTooLarge) {
            const std::string count = c.keys.substr(c.keys.find(' ') + 1, c.keys.find('}') - c.keys.find(' ') - 1);
            EXPECT_EQ(result.CountText, count) << c.keys;
        }
    }
    EXPECT_EQ(CountTooLargeMessage("2000000000"), "'2000000000' は繰り返し回数の上限 1000 を超えています");
}

TEST(ParseBraceToken, MapsTheFirstByteOfAnUnknownName) {
    TModifiers flags;
    const TBraceToken upper = ParseBraceToken("Xyz 2", flags, testing::UsLayoutCharToKey);
    EXPECT_TRUE(upper.CountValid);
    EXPECT_EQ(upper.VirtualKey, 0x58);
    EXPECT_EQ(upper.RepeatCount, 2);
    EXPECT_EQ(flags, TModifiers{.Shift = true});

    // A key name leaves the flags as they are, and a bad count maps nothing.
    flags = {.Ctrl = true};
    EXPECT_EQ(ParseBraceToken("home", flags, testing::UsLayoutCharToKey).VirtualKey, 0x24);
    EXPECT_EQ(flags, TModifiers{.Ctrl = true});
    flags = {};
    EXPECT_FALSE(ParseBraceToken("A z", flags, testing::UsLayoutCharToKey).CountValid);
    EXPECT_EQ(flags, TModifiers{});
}

}  // namespace
}  // namespace velorin
