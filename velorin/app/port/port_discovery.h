#pragma once
// The machine's serial ports as the settings window lists them. Owns the portable rules for:
// - the port-name list: the names of the serial device map ("COM3"), or the list as it was when
//   the map cannot be read;
// - the device list: one item per present COM port device, its friendly name and port number;
// - a port number read from a port name ("com7") or from an item text.
// port_discovery_win reads the registry and SetupAPI. Texts are ANSI (code page 932) bytes as
// the system gives them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// A present device of the setup class "Ports" whose friendly name and "PortName" value could
// both be read.
struct TPortDevice {
    std::string FriendlyName;
    std::string PortName;  // "COM3", "LPT1", ...
    std::string HardwareId;   // the first of its hardware IDs; empty when it has none
    std::string Description;  // its device description; empty when it has none
};

// One line of the device list: the friendly name, carrying the port number.
struct TPortListItem {
    std::string Text;
    std::int32_t Number = 0;
    friend bool operator==(const TPortListItem&, const TPortListItem&) = default;
};

// True with `value` set when the whole text is an integer (the platform's conversion).
bool TryParseInt(std::string_view text, std::int32_t& value);

// The number of a port name that begins with "COM" in any letter case and goes on with an
// integer ("com7" -> 7); none for "LPT1", "COM" or "COMx".
std::optional<std::int32_t> ComPortNumber(std::string_view portName);

// Appends one item per device with a COM port name, in device order; never clears `list`.
// Returns the highest number appended, 0 when none is higher.
std::int32_t AppendComPortItems(const std::vector<TPortDevice>& devices, std::vector<TPortListItem>& list);

// The port-name drop-down list after a refresh: the names read from the serial device map, or,
// when the map could not be opened (nullopt), the names it had before.
struct TPortNameList {
    std::vector<std::string> Items;
    bool Enabled = false;   // only with at least one item
    int SelectedIndex = -1; // the first item, or none
};
TPortNameList RefreshPortNames(std::vector<std::string> previous, std::optional<std::vector<std::string>> fromDeviceMap);

// The port number of a port-name item as the settings window reads it: the integer after the
// first "COM" (exact case) in the text, nullopt when the text holds no "COM". A rest that is not
// an integer raises plat::EConvertError.
std::optional<std::int32_t> PortNoFromItemText(std::string_view text);

}  // namespace velorin
