#pragma once
// Reading the machine's serial ports, read only:
// - the serial device map (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM);
// - the present devices of the setup class "Ports" (SetupAPI);
// - whether another program holds a port: opened for a moment and closed at once.
// Main thread; Windows only.

#include "velorin/app/port/port_discovery.h"

#include <optional>
#include <string>
#include <vector>

namespace velorin {

// The text data of every value of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM in enumeration order, or
// nullopt when the key cannot be opened for reading. A value whose data is not text is skipped.
std::optional<std::vector<std::string>> ReadSerialDeviceMap();

// The present devices of class "Ports" whose friendly name and text "PortName" could be read;
// the others are skipped silently.
std::vector<TPortDevice> ReadPresentPortDevices();

// The present device whose port is COM`portNo`, if SetupAPI lists one.
std::optional<TPortDevice> PortDeviceOf(std::int32_t portNo);

// Whether another program holds COM`portNo` (opening it is refused); opens it for a moment and
// closes it at once.
bool PortHeldElsewhere(std::int32_t portNo);

// Appends the COM-port devices to `list`; returns the highest port number appended, or 0.
std::int32_t EnumComPorts(std::vector<TPortListItem>& list);

}  // namespace velorin
