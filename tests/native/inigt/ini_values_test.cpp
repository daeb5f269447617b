/*
 * Checks the conversions between ini text and values in both directions. Tables feed text to the
 * integer and bool readers together with a default, which is the expected result wherever the text
 * is not a number. A last test writes values out and reads them back.
 */
#include "velorin/inigt/ini_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace velorin {
namespace {

// Differs from every number the valid rows expect, so a fallback cannot pass for a parsed value.
constexpr std::int32_t kDefault = -7777;

TEST(IniValues, IntegerTextReadsAsTheFileFormatSays) {
    struct Case {
        std::string text;
        std::int32_t expected;
    };
    // Hexadecimal covers all 32 bits and wraps into the sign, so 0xFFFFFFFF is -1, while decimal
    // 2147483648 is already out of range. The limit is on the value, not the digit count:
    // $000000001 has nine digits and reads as 1. Leading spaces pass; a tab or trailing space does
    // not.
    const Case cases[] = {
        {"0", 0},
        {"9600", 9600},
        {"-5", -5},
        {"+5", 5},
        {" -5", -5},
        {"   12", 12},
        {"007", 7},
        {"0x1F", 31},
        {"0X1F", 31},
        {"0x1f", 31},
        {"$1F", 31},
        {"x1F", 31},
        {"X1f", 31},
        {" 0x1F", 31},
        {" $a", 10},
        {"0x0", 0},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"$000000001", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // Not numbers: the default.
        {"", kDefault},
        {"abc", kDefault},
        {"0x", kDefault},
        {"0X", kDefault},
        {"$", kDefault},
        {"-", kDefault},
        {" ", kDefault},
        {"5 ", kDefault},
        {"5x", kDefault},
        {"1.5", kDefault},
        {"\t5", kDefault},
        {"- 5", kDefault},
        {"+-5", kDefault},
        {"0x-5", kDefault},
        {"0x 5", kDefault},
        {"0xG", kDefault},
        {"-$1F", kDefault},
        {"-0x1F", kDefault},
        {"0x$1F", kDefault},
        {"1F", kDefault},
        {"2147483648", kDefault},
        {"-2147483649", kDefault},
        {"99999999999999999999", kDefault},
        {"$100000000", kDefault},
        {"0x100000000", kDefault},
        {std::string("5\0", 2), kDefault},
    };
    for (const Case& c : cases) EXPECT_EQ(IniTextToInteger(c.text, kDefault), c.expected) << "[" << c.text << "]";
}

TEST(IniValues, BoolIsAnyNumberButZeroAndTheDefaultOtherwise) {
    struct Case {
        std::string text;
        bool defaultValue;
        bool expected;
    };
    // Each numeric row has a default opposite to its expected result, so returning the default
    // would fail.
    const Case cases[] = {
        {"1", false, true},   {"0", true, false},   {"2", false, true},     {"-1", false, true},
        {"0x0", true, false}, {"$10", false, true}, {"abc", true, true},    {"abc", false, false},
        {"", true, true},     {"", false, false},   {"true", false, false}, {" 0", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniTextToBool(c.text, c.defaultValue), c.expected) << "[" << c.text << "] default " << c.defaultValue;
    }
}

TEST(IniValues, WrittenTextReadsBackAsTheSameValue) {
    const std::int32_t values[] = {0, 1, -1, 9600, INT_MAX, INT_MIN};
    for (std::int32_t value : values) {
        const std::string text = IniIntegerText(value);
        EXPECT_EQ(text, std::to_string(value));
        // The default must differ from the value, or a failed read would look like a success.
        EXPECT_EQ(IniTextToInteger(text, kDefault == value ? 0 : kDefault), value) << text;
    }
    EXPECT_EQ(IniBoolText(true), "1");
    EXPECT_EQ(IniBoolText(false), "0");
}

}  // namespace
}  // namespace velorin
