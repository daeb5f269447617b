/*
 * Checks how port names become numbers, list entries and a selection, using literal names in place
 * of real devices. The tests follow the names from single conversion, through building the device
 * list and refreshing the name list, to reading a number back from an item's text. Each function
 * is called directly and the tests share no state.
 */
#include "velorin/app/port/port_discovery.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

// What follows the prefix is read as an integer that may have leading blanks, a sign or a $ for
// hexadecimal: COM$A gives 10, while COMA gives nothing. A trailing blank, full-width letters or a
// number beyond 32 bits also give nothing.
TEST(ComPortNumber, TakesComInAnyCaseFollowedByAnInteger) {
    struct Case {
        std::string portName;
        std::optional<std::int32_t> number;
    };
    const Case cases[] = {
        {"COM1", 1},      {"com7", 7},     {"CoM12", 12},   {"COM256", 256}, {"COM 5", 5},
        {"COM$A", 10},    {"COM0", 0},     {"COM-3", -3},   {"LPT1", {}},    {"COM", {}},
        {"COMx", {}},     {"COMA", {}},    {"COM1 ", {}},   {"CO", {}},      {"", {}},
        {"ＣＯＭ1", {}},  {"XCOM1", {}},   {"COM99999999999", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComPortNumber(c.portName), c.number) << c.portName;
    }
}

TEST(AppendComPortItems, ListsComDevicesInOrderAndReturnsTheHighestNumber) {
    const std::vector<TPortDevice> devices{
        {"USB Serial Device (COM4)", "COM4"},
        {"Printer Port (LPT1)", "LPT1"},
        {"\x83\x6F\x81\x5B\x83\x52\x81\x5B\x83\x68 (COM12)", "COM12"},  // Japanese friendly name
        {"Odd", "COM"},
        {"Lower case", "com7"},
    };
    // The entry already there shows that items are appended. Its 99 does not count towards the
    // result, which is 12, the highest among the devices.
    std::vector<TPortListItem> list{{"kept", 99}};
    EXPECT_EQ(AppendComPortItems(devices, list), 12);
    EXPECT_EQ(list, (std::vector<TPortListItem>{{"kept", 99},
                                                {"USB Serial Device (COM4)", 4},
                                                {"\x83\x6F\x81\x5B\x83\x52\x81\x5B\x83\x68 (COM12)", 12},
                                                {"Lower case", 7}}));

    std::vector<TPortListItem> none;
    EXPECT_EQ(AppendComPortItems({{"Printer", "LPT1"}}, none), 0);
    EXPECT_TRUE(none.empty());
    // Numbers below the highest so far never lower it; zero or negative ones never raise it.
    EXPECT_EQ(AppendComPortItems({{"a", "COM-2"}, {"b", "COM0"}}, none), 0);
}

TEST(RefreshPortNames, KeepsThePreviousNamesWhenTheMapCannotBeRead) {
    const std::vector<std::string> previous{"COM1", "COM3"};

    // The names keep the order of the map, so COM3 stays first and is the one selected.
    TPortNameList fresh = RefreshPortNames(previous, std::vector<std::string>{"COM3", "COM1"});
    EXPECT_EQ(fresh.Items, (std::vector<std::string>{"COM3", "COM1"}));
    EXPECT_TRUE(fresh.Enabled);
    EXPECT_EQ(fresh.SelectedIndex, 0);

    // A map that was read but is empty clears the list; only a missing map, as below, keeps the
    // previous names.
    TPortNameList emptyMap = RefreshPortNames(previous, std::vector<std::string>{});
    EXPECT_TRUE(emptyMap.Items.empty());
    EXPECT_FALSE(emptyMap.Enabled);
    EXPECT_EQ(emptyMap.SelectedIndex, -1);

    TPortNameList noMap = RefreshPortNames(previous, std::nullopt);
    EXPECT_EQ(noMap.Items, previous);
    EXPECT_TRUE(noMap.Enabled);
    EXPECT_EQ(noMap.SelectedIndex, 0);

    // With no previous names to keep, an unreadable map also leaves the list disabled.
    EXPECT_FALSE(RefreshPortNames({}, std::nullopt).Enabled);
}

TEST(PortNoFromItemText, ReadsTheIntegerAfterTheFirstCom) {
    EXPECT_EQ(PortNoFromItemText("COM3"), 3);
    EXPECT_EQ(PortNoFromItemText("COM123"), 123);
    EXPECT_EQ(PortNoFromItemText("\\Device\\COM12"), 12);
    EXPECT_EQ(PortNoFromItemText("com3"), std::nullopt);  // exact case: no COM, nothing changes
    EXPECT_EQ(PortNoFromItemText("LPT1"), std::nullopt);
    // A try block is used because the text matters as well as the type: the message quotes only
    // the part after COM.
    try {
        PortNoFromItemText("COMx");
        FAIL() << "no error for COMx";
    } catch (const plat::EConvertError& error) {
        EXPECT_STREQ(error.what(), "'x' は整数ではありません");
    }
}

}  // namespace
}  // namespace velorin
