// The present devices are listed again only when the serial device map changed or cannot be
// read: a stale listing would follow a reader to a port that has gone, or miss one that came.

#include "velorin/app/port/present_devices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velorin {
namespace {

using Map = std::optional<std::vector<std::string>>;

TEST(PresentDevices, ListedAgainOnlyWhenTheMapChangedOrCannotBeRead) {
    struct Step {
        Map map;      // what the map read gives
        bool listed;  // the devices were read
        std::uint64_t listingNo;
    };
    const Map com3 = std::vector<std::string>{"COM3"};
    const Map com3and5 = std::vector<std::string>{"COM3", "COM5"};
    const Step steps[] = {
        {com3, true, 1},          // the first look lists
        {com3, false, 1},         // the same map: the same listing
        {com3and5, true, 2},      // a port arrived
        {com3and5, false, 2},     // and stayed
        {std::nullopt, true, 3},  // a map that cannot be read tells nothing
        {std::nullopt, true, 4},  // again
        {com3and5, true, 5},      // readable again: not taken for the one before
        {com3, true, 6},          // a port removed
    };
    Map map;
    int listings = 0;
    TPresentDevices devices([&] { return map; },
                            [&] {
                                ++listings;
                                return std::vector<TPortDevice>{{"Device " + std::to_string(listings), "COM3", "", ""}};
                            });
    EXPECT_EQ(devices.ListingNo(), 0u);
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        map = s.map;
        const int before = listings;
        const std::vector<TPortDevice>& listed = devices.List();
        EXPECT_EQ(listings - before, s.listed ? 1 : 0);
        EXPECT_EQ(devices.ListingNo(), s.listingNo);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].FriendlyName, "Device " + std::to_string(listings));  // the latest listing
    }
}

}  // namespace
}  // namespace velorin
