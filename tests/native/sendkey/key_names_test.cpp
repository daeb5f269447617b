/*
 * Pins how key names and keyboard scan results become virtual key codes and modifier flags. A name
 * gives its code, or 0 when it is not known. A scan result carries the key in its low byte and a
 * shift state in its high byte, and that state sets the same flags ApplyShiftState sets for it.
 * Flags are only added to the caller's TModifiers, so each independent case starts from an empty
 * one.
 */
#include "velorin/sendkey/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

TEST(KeyNameToVirtualKey, KnownNamesIgnoreAsciiCaseOnly) {
    struct Case {
        // A std::string keeps its length, so the "TAB" case with a trailing zero byte is tested as
        // four bytes.
        std::string name;
        int code;
    };
    // Function keys count up from F1 = 112, so F24 is 112 + 23 = 135; F0, F25 and the zero-padded
    // F01 give 0.
    const Case cases[] = {
        {"ENTER", 13},  {"enter", 13},  {"Enter", 13},    {"ENTE", 0},     {"ENTERS", 0},
        {"bksp", 8},    {"BS", 8},      {"BackSpace", 8}, {"esc", 27},     {"escape", 27},
        {"del", 46},    {"delete", 46}, {"BREAK", 19},    {"CAPSLOCK", 20}, {"clear", 12},
        {"down", 40},   {"end", 35},    {"help", 47},     {"home", 36},    {"insert", 45},
        {"left", 37},   {"numlock", 144}, {"pgdn", 34},   {"pgup", 33},    {"prtsc", 44},
        {"right", 39},  {"scrolllock", 145}, {"tab", 9},  {"up", 38},
        {"f1", 112},    {"F9", 120},    {"F10", 121},     {"F24", 135},    {"F25", 0},
        {"F0", 0},      {"F01", 0},     {"F", 0},         {"F1x", 0},      {"F100", 0},
        {"PAGEUP", 0},  {"INS", 0},     {"RETURN", 0},    {"SPACE", 0},    {"", 0},
        {" ENTER", 0},  {"ENTER ", 0},
        // Only a-z fold: full-width letters and bytes that differ by 0x20 elsewhere never match.
        {"\x82\x64\x82\x6D\x82\x73\x82\x64\x82\x71", 0},  // "ＥＮＴＥＲ" in Shift-JIS
        {"TA\xA9", 0},
        {std::string("TAB\0", 4), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyNameToVirtualKey(c.name), c.code) << "name '" << c.name << "'";
    }
}

TEST(ApplyShiftState, SetsFlagsByTheWholeNumber) {
    struct Case {
        int state;
        TModifiers expected;
    };
    // The state is no bit mask: 6 sets Ctrl and Alt, yet 2 sets nothing and 4 sets Shift.
    const Case cases[] = {
        {0, {}},
        {1, {.Shift = true}},
        {2, {}},
        {3, {.Shift = true}},
        {4, {.Shift = true}},
        {5, {.Shift = true}},
        {6, {.Ctrl = true, .Alt = true}},
        {7, {.Shift = true, .Ctrl = true, .Alt = true}},
    };
    for (const Case& c : cases) {
        TModifiers flags;
        ApplyShiftState(static_cast<std::uint8_t>(c.state), flags);
        EXPECT_EQ(flags, c.expected) << "shift state " << c.state;
    }
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int state = 8; state <= 255; ++state) {
        TModifiers flags;
        ApplyShiftState(static_cast<std::uint8_t>(state), flags);
        EXPECT_EQ(flags, TModifiers{}) << "shift state " << state;
    }
}

TEST(ApplyShiftState, NeverClearsAFlagAlreadySet) {
    for (int state = 0; state <= 255; ++state) {
        TModifiers flags{.Shift = true, .Ctrl = true, .Alt = true};
        ApplyShiftState(static_cast<std::uint8_t>(state), flags);
        EXPECT_EQ(flags, (TModifiers{true, true, true})) << "shift state " << state;
    }
    // State 6 brings no Shift itself, so the Shift expected below is the one set here.
    TModifiers shiftOnly{.Shift = true};
    ApplyShiftState(6, shiftOnly);
    EXPECT_EQ(shiftOnly, (TModifiers{true, true, true}));
}

TEST(VirtualKeyFromScanResult, SplitsKeyAndShiftState) {
    TModifiers flags;
    EXPECT_EQ(VirtualKeyFromScanResult(0x0141, flags), 0x41);
    EXPECT_EQ(flags, TModifiers{.Shift = true});

    flags = {};
    // As 16 bits, -1 is 0xFFFF: key 255 and shift state 255, which sets no flag.
    EXPECT_EQ(VirtualKeyFromScanResult(-1, flags), 255);  // no key types it
    EXPECT_EQ(flags, TModifiers{});

    flags = {};
    EXPECT_EQ(VirtualKeyFromScanResult(0x0651, flags), 0x51);  // AltGr character
    EXPECT_EQ(flags, (TModifiers{.Ctrl = true, .Alt = true}));
}

}  // namespace
}  // namespace velorin
