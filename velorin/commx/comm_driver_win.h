#pragma once
// The Win32 port driver behind the serial component's seam. Stateless; shared by every
// component and thread.

#include "velorin/commx/comm_driver.h"

namespace velorin {

CommDriver& Win32CommDriver();

}  // namespace velorin
