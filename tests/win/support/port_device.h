#pragma once
// A serial-port device as Windows lists it, made for one test: a present device of the setup
// class "Ports" (made through SetupAPI itself) with its hardware ID, description, friendly name
// "description (COMn)" and "PortName" in its device key, plus the port's entry in the serial
// device map. The port itself is whatever the Wine prefix links COMn to (a pty). Removed again
// when the object goes, or by Unplug.

#include "platform/unique_handle.h"

#include <setupapi.h>
#include <windows.h>

#include <string>

namespace testkit {

class PortDevice {
public:
    PortDevice(int portNo, const std::string& hardwareId, const std::string& description);
    ~PortDevice() { Unplug(); }
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;

    // Whether every part of it was made.
    bool Made() const { return made_; }
    // Removes the device and its serial device map entry, as Windows does when it is pulled out.
    void Unplug();

private:
    int portNo_;
    bool made_ = false;
    HDEVINFO set_ = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device_{};
    plat::UniqueRegKey map_;
};

}  // namespace testkit
