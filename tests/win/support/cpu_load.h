#pragma once
// A load generator: one cpu_burner.exe (from beside the running program) per processor it may
// run on, each spinning until the CpuLoad that started it goes away and ends it by its own
// process handle.

#include "child_process.h"

#include <memory>
#include <vector>

namespace testkit {

class CpuLoad {
public:
    CpuLoad();  // throws std::runtime_error when a burner cannot start
    size_t Burners() const { return burners_.size(); }

private:
    std::vector<std::unique_ptr<ChildProcess>> burners_;  // each ends its process on destruction
};

}  // namespace testkit
