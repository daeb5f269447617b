#pragma once
// How typed keys reach the target: the setting [OUTPUT] Method of Velorin.ini.

#include <cstdint>

namespace velorin {

enum class TKeyDelivery : std::uint8_t {
    kdPostedMessages = 0,  // key and character messages posted to the focused control
    kdSystemInput = 1,     // the system's keyboard input, characters as Unicode key events
};

// The stored number as a delivery: anything but 1 is the posted messages.
constexpr TKeyDelivery KeyDeliveryFromSetting(int value) {
    return value == static_cast<int>(TKeyDelivery::kdSystemInput) ? TKeyDelivery::kdSystemInput
                                                                  : TKeyDelivery::kdPostedMessages;
}

// The way SendKeys types from now on. Main thread only, like SendKeys itself.
void SetKeyDelivery(TKeyDelivery delivery);
TKeyDelivery KeyDelivery();

}  // namespace velorin
