/*
 * Turns port names and device records into what the settings window lists and the port numbers
 * behind it. A name that is not a COM port yields nothing and is skipped, while an item text with
 * "COM" but no integer after it raises.
 */
#include "velorin/app/port/port_discovery.h"

#include "platform/ascii_case.h"
#include "platform/str_to_int.h"

namespace velorin {

bool TryParseInt(std::string_view text, std::int32_t& value) {
    const std::optional<std::int32_t> parsed = plat::StrToInt(text);
    if (parsed) value = *parsed;
    return parsed.has_value();
}

std::optional<std::int32_t> ComPortNumber(std::string_view portName) {
    if (portName.size() < 3 || !plat::EqualIgnoringAsciiCase(portName.substr(0, 3), "COM")) return std::nullopt;
    std::int32_t number = 0;
    if (!TryParseInt(portName.substr(3), number)) return std::nullopt;
    return number;
}

std::int32_t AppendComPortItems(const std::vector<TPortDevice>& devices, std::vector<TPortListItem>& list) {
    std::int32_t highest = 0;
    for (const TPortDevice& device : devices) {
        const std::optional<std::int32_t> number = ComPortNumber(device.PortName);
        if (!number) continue;
        list.push_back({device.FriendlyName, *number});
        // Starts from 0 and ignores items already in `list`: COM3, COM12, COM7 return 12.
        if (*number > highest) highest = *number;
    }
    return highest;
}

TPortNameList RefreshPortNames(std::vector<std::string> previous, std::optional<std::vector<std::string>> fromDeviceMap) {
    TPortNameList list;
    // A map that was read but is empty still replaces the old names, leaving the list disabled
    // with index -1; nullopt alone keeps `previous`.
    list.Items = fromDeviceMap ? std::move(*fromDeviceMap) : std::move(previous);
    list.Enabled = !list.Items.empty();
    list.SelectedIndex = list.Items.empty() ? -1 : 0;
    return list;
}

std::optional<std::int32_t> PortNoFromItemText(std::string_view text) {
    const size_t com = text.find("COM");
    if (com == std::string_view::npos) return std::nullopt;
    return plat::StrToIntOrRaise(text.substr(com + 3));
}

}  // namespace velorin
