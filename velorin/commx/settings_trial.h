#pragma once
// Whether a port would take the component's settings, learnt without the component: the port is
// opened through the driver for a moment, given the whole configuration as Open gives it, and
// closed again. A program that has one port open can so find out whether another port could be
// used instead without leaving the one it has. Portable: the driver is reached through CommDriver.

#include "velorin/commx/comm_driver.h"
#include "velorin/commx/comm_settings.h"

#include <cstdint>

namespace velorin {

enum class TSettingsTrial {
    Taken,      // opened and took every setting
    Refused,    // opened, but refused a setting (Open would raise that setting's error)
    NotOpened,  // could not be opened (absent, held by another program)
};

// Tries `settings` (every stored value, not the port number) on COM`portNo`. Never raises.
TSettingsTrial TrySettingsOn(CommDriver& driver, const TCommSettings& settings, std::int32_t portNo);

}  // namespace velorin
