/*
 * Keeps one device listing and replaces it only when the serial device map, read on each call,
 * calls for it.
 */
#include "velorin/app/port/present_devices.h"

#include <utility>

namespace velorin {

TPresentDevices::TPresentDevices(TMapRead readMap, TDevicesRead readDevices)
    : readMap_(std::move(readMap)), readDevices_(std::move(readDevices)) {}

const std::vector<TPortDevice>& TPresentDevices::List() {
    // Read before the devices: a port that arrives between the two reads makes the next map
    // differ, and so forces a new listing.
    std::optional<std::vector<std::string>> map = readMap_();
    if (listingNo_ == 0 || !map || map != map_) {
        devices_ = readDevices_();
        map_ = std::move(map);
        ++listingNo_;
    }
    return devices_;
}

}  // namespace velorin
