/*
 * Reads serial ports from two sources: the registry's device map, which gives bare port names, and
 * SetupAPI, which gives each present device with its texts. ReadPresentPortDevices is the base for
 * PortDeviceOf and EnumComPorts, and each call enumerates afresh, as nothing is cached. Handles
 * and keys sit in owners that close them on every early return. Failures come back as nullopt, an
 * empty list or a skipped device, without the Windows error code.
 */
#include "velorin/app/port/port_discovery_win.h"

#include "platform/unique_handle.h"

#include <windows.h>
#include <setupapi.h>

namespace velorin {
namespace {

struct DeviceInfoListTraits {
    using Handle = HDEVINFO;
    // SetupDiGetClassDevs reports failure as INVALID_HANDLE_VALUE, so that is the value that must
    // count as empty.
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::SetupDiDestroyDeviceInfoList(h); }
};
using UniqueDeviceInfoList = plat::UniqueHandle<DeviceInfoListTraits>;

// SetupDiOpenDevRegKey reports failure as INVALID_HANDLE_VALUE, not null.
struct DeviceKeyTraits {
    using Handle = HKEY;
    static Handle Empty() noexcept { return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE); }
    static void Close(Handle h) noexcept {
        if (h) ::RegCloseKey(h);
    }
};
using UniqueDeviceKey = plat::UniqueHandle<DeviceKeyTraits>;

// Stored text may or may not include its terminating NUL, and a list of texts has one after each
// entry. Cutting at the first handles both: "COM3" with size 5 gives four characters, and text
// without a NUL is kept whole.
std::string CutAtFirstNul(const std::vector<char>& buffer, size_t length) {
    std::string text(buffer.data(), std::min(length, buffer.size()));
    return text.substr(0, text.find('\0'));
}

// A text property; for a list of texts (the hardware IDs) the first of them.
std::optional<std::string> ReadTextProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    // The first call passes no buffer and only asks for the size, so its failure is expected and
    // ignored. For a property the device lacks, the second call fails as well and gives nullopt.
    DWORD needed = 0;
    ::SetupDiGetDeviceRegistryPropertyA(devices, &device, property, nullptr, nullptr, 0, &needed);
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    if (!::SetupDiGetDeviceRegistryPropertyA(devices, &device, property, nullptr,
                                             reinterpret_cast<PBYTE>(buffer.data()), needed, nullptr)) {
        return std::nullopt;
    }
    return CutAtFirstNul(buffer, needed);
}

std::optional<std::string> ReadFriendlyName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    return ReadTextProperty(devices, device, SPDRP_FRIENDLYNAME);
}

std::optional<std::string> ReadPortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    UniqueDeviceKey key(::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ));
    if (!key) return std::nullopt;
    // The longest data of any value under the key, so the buffer is large enough for PortName
    // without asking for its own size.
    DWORD longestData = 0;
    if (::RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<char> buffer(static_cast<size_t>(longestData) + 1, '\0');
    DWORD type = 0;
    DWORD size = longestData;
    if (::RegQueryValueExA(key.get(), "PortName", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    return CutAtFirstNul(buffer, size);
}

}  // namespace

std::optional<std::vector<std::string>> ReadSerialDeviceMap() {
    plat::UniqueRegKey key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, key.put()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD longestName = 0, longestData = 0;
    if (::RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                           &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
        // The key exists but could not be queried: an empty list, not nullopt, so RefreshPortNames
        // clears the drop-down instead of keeping the old names.
        return std::vector<std::string>{};
    }
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        std::vector<char> name(static_cast<size_t>(longestName) + 1, '\0');
        std::vector<char> data(static_cast<size_t>(longestData) + 1, '\0');
        // RegEnumValue overwrites both sizes with the lengths it found, so they are set again on
        // each pass. The longest name is counted without its terminator, hence the extra one.
        DWORD nameLength = longestName + 1, dataSize = longestData, type = 0;
        const LONG result = ::RegEnumValueA(key.get(), index, name.data(), &nameLength, nullptr, &type,
                                            reinterpret_cast<LPBYTE>(data.data()), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // Any other error also ends the loop and keeps the names read so far; going on to the next
        // index might never reach the end.
        if (result != ERROR_SUCCESS) break;
        if (type == REG_SZ || type == REG_EXPAND_SZ) names.push_back(CutAtFirstNul(data, dataSize));
    }
    return names;
}

std::vector<TPortDevice> ReadPresentPortDevices() {
    std::vector<TPortDevice> found;
    GUID portsClass{};
    DWORD classCount = 0;
    if (!::SetupDiClassGuidsFromNameA("Ports", &portsClass, 1, &classCount) || classCount == 0) return found;
    UniqueDeviceInfoList devices(::SetupDiGetClassDevsA(&portsClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!devices) return found;

    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        // SetupAPI rejects the structure unless its size is filled in before the call.
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(devices.get(), index, &device)) break;
        std::optional<std::string> friendlyName = ReadFriendlyName(devices.get(), device);
        if (!friendlyName) continue;
        std::optional<std::string> portName = ReadPortName(devices.get(), device);
        if (!portName) continue;
        // Hardware ID and description are optional: a device without them is still listed, with
        // empty texts.
        found.push_back({std::move(*friendlyName), std::move(*portName),
                         ReadTextProperty(devices.get(), device, SPDRP_HARDWAREID).value_or(""),
                         ReadTextProperty(devices.get(), device, SPDRP_DEVICEDESC).value_or("")});
    }
    return found;
}

std::optional<TPortDevice> PortDeviceOf(std::int32_t portNo) {
    for (TPortDevice& device : ReadPresentPortDevices()) {
        // A name that is not a COM port gives nullopt, which equals no number, so such devices are
        // passed over. The first match wins.
        if (ComPortNumber(device.PortName) == portNo) return std::move(device);
    }
    return std::nullopt;
}

namespace {

// Opens the port for a moment. A COM port is opened exclusively on Windows: a port another
// program holds refuses the open with ERROR_ACCESS_DENIED, and that program's use of it is not
// disturbed.
DWORD TryOpenPort(std::int32_t portNo) {
    const std::string path = "\\\\.\\COM" + std::to_string(portNo);
    plat::UniqueFileHandle port(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr));
    return port ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

// Other failures, such as a port that does not exist, give false. A port this program itself has
// open is refused in the same way and gives true, so ask only about ports not open here.
bool PortHeldElsewhere(std::int32_t portNo) { return TryOpenPort(portNo) == ERROR_ACCESS_DENIED; }

std::int32_t EnumComPorts(std::vector<TPortListItem>& list) {
    return AppendComPortItems(ReadPresentPortDevices(), list);
}

}  // namespace velorin
