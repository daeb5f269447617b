/*
 * Builds a "Ports" device step by step through SetupAPI and enters its port name in the serial
 * device map. The constructor returns at the first step that fails and leaves made_ false, so
 * callers must check Made(). The device set and the map key stay open as members, because Unplug
 * needs them to take the device and its map entry away again.
 */
#include "port_device.h"

#include <vector>

namespace testkit {

namespace {

// In the device map this is the value's name and the port is its data: for port 7,
// \Device\VelorinFollow7 holds COM7.
std::string MapValueName(int portNo) { return "\\Device\\VelorinFollow" + std::to_string(portNo); }

bool SetText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property, const std::string& text, bool list) {
    // The size passed on counts the terminators: "AB" takes 3 bytes as a plain text and 4 as a
    // list.
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    if (list) bytes.push_back(0);  // a list of texts ends with an empty one
    return ::SetupDiSetDeviceRegistryPropertyA(set, &device, property, bytes.data(),
                                               static_cast<DWORD>(bytes.size())) != FALSE;
}

}  // namespace

PortDevice::PortDevice(int portNo, const std::string& hardwareId, const std::string& description) : portNo_(portNo) {
    GUID ports{};
    DWORD count = 0;
    if (!::SetupDiClassGuidsFromNameA("Ports", &ports, 1, &count) || count == 0) return;
    set_ = ::SetupDiCreateDeviceInfoList(&ports, nullptr);
    if (set_ == INVALID_HANDLE_VALUE) return;
    // SetupAPI checks this size before it fills the structure.
    device_.cbSize = sizeof device_;
    const std::string portName = "COM" + std::to_string(portNo);
    // DICD_GENERATE_ID makes a unique instance ID from the given name. Registration has to come
    // before the device's registry key is created below.
    if (!::SetupDiCreateDeviceInfoA(set_, "VelorinTestReader", &ports, description.c_str(), nullptr, DICD_GENERATE_ID,
                                    &device_) ||
        !SetText(set_, device_, SPDRP_HARDWAREID, hardwareId, true) ||
        !SetText(set_, device_, SPDRP_FRIENDLYNAME, description + " (" + portName + ")", false) ||
        !::SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr)) {
        return;
    }
    // SetupDiCreateDevRegKey reports failure as INVALID_HANDLE_VALUE, not null.
    const HKEY made = ::SetupDiCreateDevRegKeyA(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (made == INVALID_HANDLE_VALUE) return;
    plat::UniqueRegKey key(made);
    if (!key || ::RegSetValueExA(key.get(), "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                                 static_cast<DWORD>(portName.size() + 1)) != ERROR_SUCCESS) {
        return;
    }
    // This opens the key if it is already there. If it has to be created, it is volatile and does
    // not outlast the running system.
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, map_.put(), nullptr) != ERROR_SUCCESS ||
        ::RegSetValueExA(map_.get(), MapValueName(portNo).c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(portName.c_str()),
                         static_cast<DWORD>(portName.size() + 1)) != ERROR_SUCCESS) {
        return;
    }
    made_ = true;
}

void PortDevice::Unplug() {
    // Each part is cleared once it is removed, so the destructor's call after an explicit Unplug
    // finds nothing left to do.
    if (map_) {
        ::RegDeleteValueA(map_.get(), MapValueName(portNo_).c_str());
        map_.reset();
    }
    if (set_ != INVALID_HANDLE_VALUE) {
        ::SetupDiRemoveDevice(set_, &device_);
        ::SetupDiDestroyDeviceInfoList(set_);
        set_ = INVALID_HANDLE_VALUE;
    }
    made_ = false;
}

}  // namespace testkit
