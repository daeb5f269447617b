#pragma once
// The open port's handle as an owner: closed through the driver that opened it, exactly once.
// The component and both worker threads share it, and the last of them to let go closes it, so
// that a thread still running after Close never uses a handle value that a new Open may have
// received. Windows only (the owner is the project's UniqueHandle).

#include "platform/unique_handle.h"
#include "velorin/commx/comm_driver.h"

#include <memory>

namespace velorin {

struct DriverPort {
    CommDriver* driver = nullptr;
    PortHandle port = kInvalidPort;
    bool operator==(const DriverPort&) const = default;
};

struct DriverPortTraits {
    using Handle = DriverPort;
    static Handle Empty() noexcept { return {}; }
    static void Close(Handle h) noexcept { h.driver->ClosePort(h.port); }
};

using UniquePort = plat::UniqueHandle<DriverPortTraits>;
using SharedPort = std::shared_ptr<const UniquePort>;

inline PortHandle PortOf(const SharedPort& port) { return port->get().port; }

}  // namespace velorin
