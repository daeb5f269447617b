#pragma once
// The present port devices, listed again only when they may have changed. Promises:
// - a new listing when the serial device map differs from the one of the last listing, or
//   cannot be read (it then tells nothing); otherwise the last listing, unread;
// - ListingNo() tells listings apart: a choice made on one stays right while the number stays.
// Every port's arrival and removal changes the map, so a missing port costs one map read a
// second and no device listing (SetupAPI's is the slow one). Portable: the two reads are given.

#include "velorin/app/port/port_discovery.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velorin {

class TPresentDevices {
public:
    using TMapRead = std::function<std::optional<std::vector<std::string>>()>;
    using TDevicesRead = std::function<std::vector<TPortDevice>()>;
    // `readMap`: the serial device map, nullopt when it cannot be read; `readDevices`: the
    // present devices of class "Ports".
    TPresentDevices(TMapRead readMap, TDevicesRead readDevices);

    const std::vector<TPortDevice>& List();
    // The listing List() last returned: 0 before the first, then one more for each new listing.
    std::uint64_t ListingNo() const { return listingNo_; }

private:
    TMapRead readMap_;
    TDevicesRead readDevices_;
    std::optional<std::vector<std::string>> map_;  // as read for the last listing
    std::vector<TPortDevice> devices_;
    std::uint64_t listingNo_ = 0;
};

}  // namespace velorin
