/*
 * Checks that serial port settings and the item texts shown for them convert both ways without
 * loss. One test walks all 256 byte values through each pair of converters, and another ties the
 * component's named settings to fixed texts, so a reordered enumeration fails even if its round
 * trip still works. The rest covers the two ways of comparing text: the converters take exact text
 * only, while the list search ignores ASCII case.
 */
#include "velorin/app/port/port_setting_items.h"

#include "velorin/commx/comm_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

// Every ordinal of each enumeration shows as an item of its list and reads back as itself;
// ordinals outside the enumeration have no text.
TEST(PortSettingItems, EnumerationsRoundTripThroughTheirLists) {
    // Holds a pair of converters as function pointers, so that one loop serves all three
    // enumerations. The items are copied into strings for FindItemIgnoringCase.
    struct Enumeration {
        const char* name;
        // Ordinals 0 to count - 1 must have a text and the rest up to 255 none, so a new
        // enumerator needs a higher count here.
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
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
        // not end.
        for (int ordinal = 0; ordinal < 256; ++ordinal) {
            const auto text = e.toText(static_cast<std::uint8_t>(ordinal));
            if (ordinal >= e.count) {
                EXPECT_FALSE(text) << e.name << " " << ordinal;
                continue;
            }
            // ASSERT rather than EXPECT: the next lines dereference text, which must not be empty
            // there.
            ASSERT_TRUE(text) << e.name << " " << ordinal;
            EXPECT_GE(FindItemIgnoringCase(e.items, *text), 0) << e.name << " " << ordinal;
            EXPECT_EQ(e.fromText(*text), ordinal) << e.name;
        }
    }
}

// Every setting of the serial component, by its name, shows as its text in the settings window,
// and that text stands for the same setting again: were the lists and the component's
// enumerations to disagree, a pick in the window would set another parity or flow control.
TEST(PortSettingItems, EachNamedSettingShowsAsItsTextAndThatTextStandsForIt) {
    struct Case {
        const char* list;
        std::uint8_t setting;
        std::string_view text;
        std::optional<std::string_view> (*toText)(std::uint8_t);
        std::optional<std::uint8_t> (*fromText)(std::string_view);
    };
    // なし stands for both cpbNone and cfcNone, so a text has a meaning only together with the
    // converter of its own list.
    const Case cases[] = {
        {"parity", cpbNone, "なし", ParityItemText, ParityFromItemText},
        {"parity", cpbOdd, "奇数", ParityItemText, ParityFromItemText},
        {"parity", cpbEven, "偶数", ParityItemText, ParityFromItemText},
        {"stop bits", csb1, "1", StopBitItemText, StopBitFromItemText},
        {"stop bits", csb1p5, "1.5", StopBitItemText, StopBitFromItemText},
        {"stop bits", csb2, "2", StopBitItemText, StopBitFromItemText},
        {"flow control", cfcRtsCts, "RTS/CTS", FlowCtrlItemText, FlowCtrlFromItemText},
        {"flow control", cfcDtrDsr, "TR/DSR", FlowCtrlItemText, FlowCtrlFromItemText},
        {"flow control", cfcXonXoff, "XON/XOFF", FlowCtrlItemText, FlowCtrlFromItemText},
        {"flow control", cfcHalfHigh, "半二重ON", FlowCtrlItemText, FlowCtrlFromItemText},
        {"flow control", cfcHalfLow, "半二重OFF", FlowCtrlItemText, FlowCtrlFromItemText},
        {"flow control", cfcNone, "なし", FlowCtrlItemText, FlowCtrlFromItemText},
    };
    for (const Case& c : cases) {
        // Widened to int for the message, since a std::uint8_t would be printed as a character.
        EXPECT_EQ(c.toText(c.setting), c.text) << c.list << " " << int{c.setting};
        EXPECT_EQ(c.fromText(c.text), c.setting) << c.list << " " << c.text;
    }
    EXPECT_EQ(PortNoItemText(3), "COM3");
    EXPECT_EQ(NumberItemText(19200), "19200");
}

TEST(PortSettingItems, ItemTextsAreComparedExactly) {
    // Each text is a near miss of a real item: other letter case, a trailing space, nothing at
    // all, or an extra digit (1.50 for 1.5). All three converters must turn down every one.
    for (const char* other : {"rts/cts", "なし ", "", "1.50", "半二重on"}) {
        EXPECT_FALSE(FlowCtrlFromItemText(other)) << other;
        EXPECT_FALSE(StopBitFromItemText(other)) << other;
        EXPECT_FALSE(ParityFromItemText(other)) << other;
    }
}

TEST(FindItemIgnoringCase, FindsTheFirstWholeTextWithAsciiCaseIgnored) {
    // Both com3 and COM3 are listed, so a search for COM3 must stop at index 1, although the exact
    // spelling stands at index 2. COM is only the beginning of an item and finds nothing.
    const std::vector<std::string> ports{"COM1", "com3", "COM3", "COM30"};
    EXPECT_EQ(FindItemIgnoringCase(ports, "COM3"), 1);
    EXPECT_EQ(FindItemIgnoringCase(ports, "Com30"), 3);
    EXPECT_EQ(FindItemIgnoringCase(ports, "COM"), -1);
    EXPECT_EQ(FindItemIgnoringCase(ports, "COM5"), -1);
    const std::vector<std::string> rates{kBitRateItems.begin(), kBitRateItems.end()};
    // 19200 is not among the listed rates although NumberItemText gives a text for it, so a caller
    // has to expect -1 for a rate.
    EXPECT_EQ(FindItemIgnoringCase(rates, "19200"), -1);
    EXPECT_EQ(FindItemIgnoringCase(rates, "9600"), 3);
}

}  // namespace
}  // namespace velorin
