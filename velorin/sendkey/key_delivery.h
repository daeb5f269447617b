#pragma once
// How typed keys reach the target: the settings [OUTPUT] Method and HoldModifiers of Velorin.ini.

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

// Posted messages only: 1 keeps Shift and Control held in the keyboard state across a run of keys
// that want the same ones, instead of letting them go after each key (0, the default, and what
// any other value reads as). Main thread only.
constexpr bool HoldModifiersFromSetting(int value) { return value == 1; }
void SetHoldModifiers(bool hold);
bool HoldModifiers();

}  // namespace velorin
