#include "velorin/sendkey/key_names.h"

#include "platform/ascii_case.h"

#include <array>

namespace velorin {
namespace {

struct KeyName {
    std::string_view Name;
    std::uint8_t Code;
};

constexpr std::array<KeyName, 25> kKeyNames{{
    {"BS", 0x08},       {"BACKSPACE", 0x08}, {"BKSP", 0x08},   {"BREAK", 0x13},   {"CAPSLOCK", 0x14},
    {"CLEAR", 0x0C},    {"DEL", 0x2E},       {"DELETE", 0x2E}, {"DOWN", 0x28},    {"END", 0x23},
    {"ENTER", 0x0D},    {"ESC", 0x1B},       {"ESCAPE", 0x1B}, {"HELP", 0x2F},    {"HOME", 0x24},
    {"INSERT", 0x2D},   {"LEFT", 0x25},      {"NUMLOCK", 0x90}, {"PGDN", 0x22},   {"PGUP", 0x21},
    {"PRTSC", 0x2C},    {"RIGHT", 0x27},     {"SCROLLLOCK", 0x91}, {"TAB", 0x09}, {"UP", 0x26},
}};

constexpr std::uint8_t kVkF1 = 0x70;

// "F1" to "F24": the letter F and a number without leading zero.
std::uint8_t FunctionKey(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || plat::AsciiUpper(name[0]) != 'F' || name[1] == '0') return 0;
    int number = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return (number >= 1 && number <= 24) ? static_cast<std::uint8_t>(kVkF1 + number - 1) : 0;
}

}  // namespace

std::uint8_t KeyNameToVirtualKey(std::string_view name) {
    for (const KeyName& row : kKeyNames) {
        if (plat::EqualIgnoringAsciiCase(name, row.Name)) return row.Code;
    }
    return FunctionKey(name);
}

void ApplyShiftState(std::uint8_t shiftState, TModifiers& flags) {
    switch (shiftState) {
    case 1:
    case 3:
    case 4:
    case 5: flags.Shift = true; break;
    case 6:
        flags.Ctrl = true;
        flags.Alt = true;
        break;
    case 7:
        flags.Shift = true;
        flags.Ctrl = true;
        flags.Alt = true;
        break;
    default: break;  // 0, 2 and 8 to 255 set nothing
    }
}

std::uint8_t VirtualKeyFromScanResult(std::int16_t scanResult, TModifiers& flags) {
    const auto bits = static_cast<std::uint16_t>(scanResult);
    ApplyShiftState(static_cast<std::uint8_t>(bits >> 8), flags);
    return static_cast<std::uint8_t>(bits & 0xFF);
}

}  // namespace velorin
