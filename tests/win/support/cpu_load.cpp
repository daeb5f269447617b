#include "cpu_load.h"

#include <windows.h>

#include <bit>

namespace testkit {

namespace {

// The processors this program may run on, where its burners run too: a run pinned to two of a
// larger machine's processors (taskset, which Wine passes on as the affinity mask) is a machine
// of two, and the system's count would put seven or more burners on each of them.
DWORD UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<DWORD>(std::popcount(static_cast<unsigned long long>(process)));
    }
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

}  // namespace

CpuLoad::CpuLoad() {
    const std::wstring burner = L"\"" + ExecutableFolder() + L"cpu_burner.exe\"";
    for (DWORD i = UsableProcessors(); i > 0; --i) burners_.push_back(std::make_unique<ChildProcess>(burner));
}

}  // namespace testkit
