#include "velorin/app/scan/received_data.h"
#include "velorin/sendkey/key_string_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

TEST(ReceivedText, CutsAtTheFirstZeroAndAppendsCrLfAsSet) {
    struct Case {
        std::string block;  // the receive buffer as Read left it
        bool addCR;
        bool addLF;
        std::string text;
    };
    const Case cases[] = {
        {"12345", true, false, "12345\r"},
        {"AB", true, true, "AB\r\n"},
        {"AB", false, true, "AB\n"},
        {"AB", false, false, "AB"},
        {std::string("AB\0CD", 5), false, false, "AB"},
        {std::string("AB\0CD", 5), true, true, "AB\r\n"},
        {std::string("\0\0\0", 3), true, false, "\r"},        // a read that delivered nothing
        {std::string("12\0\0", 4), false, false, "12"},       // fewer bytes than announced
        {"", true, true, "\r\n"},
        {"\x82", true, false, "\x82\r"},                      // half a double-byte character
        {"+abc{TAB 2}", false, false, "+abc{TAB 2}"},         // notation is passed on as it came
    };
    for (const Case& c : cases) {
        // An exact-size copy: the text must never take a byte beyond the block.
        std::vector<char> block(c.block.begin(), c.block.end());
        EXPECT_EQ(ReceivedText(block, c.addCR, c.addLF), c.text) << c.block;
    }
}

TEST(EndsInsideCharacterPair, OnlyWhenTheLastByteWouldPairWithTheEnd) {
    struct Case {
        std::string text;
        bool cut;
    };
    const Case cases[] = {
        {"", false},
        {"4901234567894", false},
        {"\x83", true},                      // a lead byte alone
        {"AB\x83", true},
        {"\x83\x7D", false},                  // a whole pair (its second byte is "}")
        {"\x83\x7D\x82", true},
        {"\x82\xA0\x82", true},              // a second byte of 0x80 or above belongs to its pair
        {"\x82\xA0\x82\xA0", false},
        {"\xB1", true},                      // half-width katakana pairs like a lead byte
        {"+\x83", true},                     // after a modifier
        {"{\x83}", false},                   // inside a brace token: a key name, no pair
        {"{\x83", false},                    // an unclosed brace ends the string before it
        {"{TAB x}\x83", false},              // so does a bad count
        {std::string("\x83\0", 2), false},  // a zero byte is data: nothing is still on the way
    };
    for (const Case& c : cases) EXPECT_EQ(EndsInsideCharacterPair(c.text), c.cut) << c.text;
}

TEST(ReceiveBoxWithBlock, AddsEachBlockAndOneLineFeed) {
    std::string box;
    box = ReceiveBoxWithBlock(box, "AB\r\n");
    EXPECT_EQ(box, "AB\r\n\n");
    box.clear();
    box = ReceiveBoxWithBlock(box, "AB");
    box = ReceiveBoxWithBlock(box, "CD");
    EXPECT_EQ(box, "AB\nCD\n");
}

}  // namespace
}  // namespace velorin

namespace velorin {
namespace {

// What the key string types, character by character, with a mapping that keeps each byte.
std::string TypedText(const std::string& keys, TKeyParseResult& result) {
    std::string typed;
    const CharToKeyFn keep = [](std::uint8_t byte, TModifiers&) { return byte; };
    result = ParseKeyString(keys, keep, [&](const TKeyAction& action) {
        EXPECT_FALSE(action.Shift || action.Ctrl || action.Alt) << keys;
        if (action.Kind == TKeyActionKind::kaKey) {
            for (int i = 0; i < action.RepeatCount; ++i) typed += static_cast<char>(action.VirtualKey);
        } else {
            typed += static_cast<char>(action.FirstByte);
            if (action.Kind == TKeyActionKind::kaCharPair && action.SecondByte) typed += static_cast<char>(action.SecondByte);
        }
    });
    return typed;
}

TEST(TypedAsItStands, EveryCharacterIsTypedAsItCameWithoutABox) {
    const std::string cases[] = {
        "a+b%20(c){d}~^",
        "+", "^", "%", "~", "(", ")", "{", "}",
        "{{{", "}}}", "{TAB}", "{TAB x}", "12{34", "x}y{z",
        "\x83\x7B\x83\x7D\x95\x5C",  // double-byte characters whose second bytes are "{", "}" and "\"
        "\xB1+\xB2{",                // half-width katakana before notation characters
        "4901234567894\r\n\t",
    };
    for (const std::string& text : cases) {
        TKeyParseResult result;
        EXPECT_EQ(TypedText(TypedAsItStands(text), result), text) << text;
        EXPECT_EQ(result.End, TKeyParseEnd::kpeEndOfString) << text;
    }
    EXPECT_EQ(TypedAsItStands("a+{"), "a{+}{{}");
}

}  // namespace
}  // namespace velorin
