/*
 * Checks the conversion between setting ordinals and their item texts in both directions, and the
 * search for a text in a list. The round trip alone would still pass if two texts were swapped in
 * both directions, so a second test fixes chosen texts to their ordinals by number. The converters
 * need the exact text, while the list search ignores ASCII case.
 */
#include "velorin/app/port_setting_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

// Every ordinal of each enumeration shows as an item of its list and reads back as itself;
// ordinals outside the enumeration have no text.
TEST(PortSettingItems, EnumerationsRoundTripThroughTheirLists) {
    struct Enumeration {
        const char* name;
        // The first ordinal without a text; everything from here to 255 must give an empty result.
        int count;
        std::optional<std::string_view> (*toText)(std::uint8_t);
        std::optional<std::uint8_t> (*fromText)(std::string_view);
        std::vector<std::string> items;
    };
    const Enumeration enumerations[] = {
        {"parity", 3, ParityItemText, ParityFromItemText, {kParityItems.begin(), kParityItems.end()}},
        {"stop bits", 3, StopBitItemText, StopBitFromItemText, {kStopBitItems.begin(), kStopBitItems.end()}},
        {"flow control", 6, FlowCtrlItemText, FlowCtrlFromItemText, {kFlowCtrlItems.begin(), kFlowCtrlItems.end()}},
    };
    for (const Enumeration& e : enumerations) {
        // Covers every value a std::uint8_t can hold. The int counter can reach 256 and end the
        // loop.
        for (int ordinal = 0; ordinal < 256; ++ordinal) {
            const auto text = e.toText(static_cast<std::uint8_t>(ordinal));
            if (ordinal >= e.count) {
                EXPECT_FALSE(text) << e.name << " " << ordinal;
                continue;
            }
            // Stops the test here if there is no text, before it is dereferenced below.
            ASSERT_TRUE(text) << e.name << " " << ordinal;
            EXPECT_GE(FindItemIgnoringCase(e.items, *text), 0) << e.name << " " << ordinal;
            EXPECT_EQ(e.fromText(*text), ordinal) << e.name;
        }
    }
}

TEST(PortSettingItems, TheTextsOfEachSetting) {
    // The numbers are the stored ordinals, so moving an entry fails here even when both converters
    // move together. なし is 0 for parity but 5 for flow control.
    EXPECT_EQ(ParityItemText(0), "なし");
    EXPECT_EQ(ParityItemText(1), "奇数");
    EXPECT_EQ(ParityItemText(2), "偶数");
    EXPECT_EQ(StopBitItemText(1), "1.5");
    EXPECT_EQ(FlowCtrlItemText(1), "TR/DSR");
    EXPECT_EQ(FlowCtrlItemText(3), "半二重ON");
    EXPECT_EQ(FlowCtrlItemText(5), "なし");
    EXPECT_EQ(PortNoItemText(3), "COM3");
    EXPECT_EQ(NumberItemText(19200), "19200");
}

TEST(PortSettingItems, ItemTextsAreComparedExactly) {
    // Close to real items but not equal to them; each must be refused by all three converters.
    for (const char* other : {"rts/cts", "なし ", "", "1.50", "半二重on"}) {
        EXPECT_FALSE(FlowCtrlFromItemText(other)) << other;
        EXPECT_FALSE(StopBitFromItemText(other)) << other;
        EXPECT_FALSE(ParityFromItemText(other)) << other;
    }
}

TEST(FindItemIgnoringCase, FindsTheFirstWholeTextWithAsciiCaseIgnored) {
    const std::vector<std::string> ports{"COM1", "com3", "COM3", "COM30"};
    // Index 1 is com3: the first match wins over the exact spelling at index 2.
    EXPECT_EQ(FindItemIgnoringCase(ports, "COM3"), 1);
    EXPECT_EQ(FindItemIgnoringCase(ports, "Com30"), 3);
    EXPECT_EQ(FindItemIgnoringCase(ports, "COM"), -1);
    EXPECT_EQ(FindItemIgnoringCase(ports, "COM5"), -1);
    const std::vector<std::string> rates{kBitRateItems.begin(), kBitRateItems.end()};
    // A rate missing from the list gives -1, not the nearest item.
    EXPECT_EQ(FindItemIgnoringCase(rates, "19200"), -1);
    EXPECT_EQ(FindItemIgnoringCase(rates, "9600"), 3);
}

}  // namespace
}  // namespace velorin
