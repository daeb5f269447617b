/*
 * Starts one quoted cpu_burner.exe per processor that GetSystemInfo counts; if one fails, those
 * already started are ended again.
 */
#include "cpu_load.h"

#include <windows.h>

namespace testkit {

CpuLoad::CpuLoad() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    const std::wstring burner = L"\"" + ExecutableFolder() + L"cpu_burner.exe\"";
    for (DWORD i = 0; i < info.dwNumberOfProcessors; ++i) burners_.push_back(std::make_unique<ChildProcess>(burner));
}

}  // namespace testkit
