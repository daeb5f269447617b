#pragma once
// How typed keys reach the target: the settings [OUTPUT] Method and HoldModifiers of Velorin.ini.

#include <cstdint>

namespace velorin {

enum class TTypingMethod : std::uint8_t {
    tmPostedMessages = 0,  // key and character messages posted to the focused control
    tmSystemInput = 1,     // the system's keyboard input, characters as Unicode key events
};

// The stored number as a typing method: anything but 1 is the posted messages.
constexpr TTypingMethod TypingMethodFromSetting(int value) {
    return value == static_cast<int>(TTypingMethod::tmSystemInput) ? TTypingMethod::tmSystemInput
                                                                  : TTypingMethod::tmPostedMessages;
}

// The way SendKeys types from now on. Main thread only, like SendKeys itself.
void SetTypingMethod(TTypingMethod method);
TTypingMethod TypingMethod();

// Posted messages only: 1 keeps Shift and Control held in the keyboard state across a run of keys
// that want the same ones, instead of letting them go after each key (0, the default, and what
// any other value reads as). Main thread only.
constexpr bool HoldModifiersFromSetting(int value) { return value == 1; }
void SetHoldModifiers(bool hold);
bool HoldModifiers();

}  // namespace velorin
