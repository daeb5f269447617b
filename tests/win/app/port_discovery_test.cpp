// Port discovery against the registry and SetupAPI of the test prefix.

#include "velorin/app/port/port_discovery_win.h"

#include "platform/unique_handle.h"
#include "port_device.h"
#include "velorin/app/port/reader_follow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace velorin {
namespace {

// Adds values to the serial device map for one test and removes them afterwards.
class SerialDeviceMapValues {
public:
    // Opens the key if it exists and creates it otherwise, so ports already listed there stay. A
    // failure is not raised here: key_ stays empty and Add() returns false.
    SerialDeviceMapValues() {
        ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, key_.put(), nullptr);
    }
    // Runs before key_ closes, as members outlive the destructor body. It deletes both names even
    // if Add() wrote only one or neither; the error for a missing value is ignored.
    ~SerialDeviceMapValues() {
        for (const char* name : {kText, kNumber}) ::RegDeleteValueA(key_.get(), name);
    }
    bool Add() {
        const char port[] = "COM42";
        const DWORD number = 7;
        // The size of a REG_SZ counts its terminator, so "COM42" is stored as 6 bytes. The &&
        // chain stops at the first failure.
        return key_ &&
               ::RegSetValueExA(key_.get(), kText, 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port) ==
                   ERROR_SUCCESS &&
               ::RegSetValueExA(key_.get(), kNumber, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                sizeof number) == ERROR_SUCCESS;
    }

    static constexpr const char* kText = "\\Device\\VelorinTest0";
    static constexpr const char* kNumber = "\\Device\\VelorinTest1";

private:
    plat::UniqueRegKey key_;
};

TEST(ReadSerialDeviceMap, GivesTheTextOfEveryValueAndSkipsOthers) {
    // Taken before the guard exists, since its constructor may create the key; no map at all
    // counts as zero names below.
    const std::optional<std::vector<std::string>> before = ReadSerialDeviceMap();
    SerialDeviceMapValues values;
    ASSERT_TRUE(values.Add());
    const std::optional<std::vector<std::string>> after = ReadSerialDeviceMap();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(std::count(after->begin(), after->end(), "COM42"), 1);
    EXPECT_EQ(after->size(), (before ? before->size() : 0) + 1);  // the number is not text
    // The stored terminator must not end up in the string: a six-character "COM42" would also
    // escape the count above.
    for (const std::string& name : *after) EXPECT_EQ(name.find('\0'), std::string::npos);
}

TEST(EnumComPorts, AppendsWithoutClearingAndReportsTheHighest) {
    std::vector<TPortListItem> list{{"kept", -1}};
    const std::int32_t highest = EnumComPorts(list);
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(list.front().Text, "kept");
    // Starts at 0, so with no port found the result must be 0, not the -1 of the entry that was
    // already there. The loop skips that entry.
    std::int32_t expected = 0;
    for (size_t i = 1; i < list.size(); ++i) expected = std::max(expected, list[i].Number);
    EXPECT_EQ(highest, expected);
}

TEST(PortDeviceOf, TellsWhichDeviceAPortBelongsTo) {
    testkit::PortDevice reader(41, "USB\\VID_0C2E&PID_0B61&REV_0100", "Velorin Test Reader");
    ASSERT_TRUE(reader.Made());
    const std::optional<TPortDevice> device = PortDeviceOf(41);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->FriendlyName, "Velorin Test Reader (COM41)");
    EXPECT_EQ(device->PortName, "COM41");
    EXPECT_EQ(device->HardwareId, "USB\\VID_0C2E&PID_0B61&REV_0100");  // the first of the list
    // The identity leaves out the " (COM41)" that ends the friendly name, so it carries no port
    // number.
    EXPECT_EQ(IdentityOf(*device), (TReaderIdentity{"USB\\VID_0C2E&PID_0B61&REV_0100", "Velorin Test Reader"}));
    const std::optional<std::vector<std::string>> map = ReadSerialDeviceMap();
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(std::count(map->begin(), map->end(), "COM41"), 1);

    reader.Unplug();
    EXPECT_FALSE(PortDeviceOf(41).has_value()) << "a removed device is still listed";
}

TEST(PortHeldElsewhere, APortNobodyHasIsNotHeld) {
    // No COM49 in the prefix: it cannot be opened, and nobody holds it.
    EXPECT_FALSE(PortHeldElsewhere(49));
}

}  // namespace
}  // namespace velorin
