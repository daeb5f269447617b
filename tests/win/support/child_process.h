#pragma once
// A program started for a test, ended (by its own handle) when the owner goes away.

#include "platform/unique_handle.h"

#include <windows.h>

#include <chrono>
#include <string>

namespace testkit {

class ChildProcess {
public:
    // Starts `commandLine` (UTF-16, program first); throws std::runtime_error when it cannot.
    explicit ChildProcess(const std::wstring& commandLine);
    ~ChildProcess();
    ChildProcess(ChildProcess&&) = default;

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }
    // The first visible top-level window of the process with this class name, or null.
    HWND FindTopWindow(const wchar_t* className) const;
    HWND WaitForTopWindow(const wchar_t* className, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Waits for the process to end on its own; returns its exit code, or STILL_ACTIVE.
    DWORD WaitForExit(std::chrono::milliseconds timeout);
    void Terminate();

private:
    plat::UniqueKernelHandle process_;
    DWORD id_ = 0;
};

// The folder of the running executable, with a trailing backslash: the test programs, their
// helpers (key recorders, busy_edit, cpu_burner, caption_fit_probe.dll), the demo and the
// benchmarks all sit in the build tree's bin/.
std::wstring ExecutableFolder();
// The folder of the shipped programs (Velorin.exe, Brisquet.exe), full, with a trailing
// backslash: the dist folder of the build, found from ExecutableFolder(); throws
// std::runtime_error when the path cannot be made whole.
std::wstring ProgramsFolder();

// Makes `window` the foreground window and waits until the system says it is.
bool BringToFront(HWND window);

}  // namespace testkit
