#include "child_process.h"

#include "platform/executable_path.h"
#include "platform/text.h"
#include "wait.h"
#include "window_search.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace testkit {

ChildProcess::ChildProcess(const std::wstring& commandLine) {
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        const DWORD error = ::GetLastError();
        throw std::runtime_error("cannot start a test program (error " + std::to_string(error) +
                                 "): " + plat::WideToUtf8(commandLine));
    }
    ::CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
    ::WaitForInputIdle(info.hProcess, 10000);
}

ChildProcess::~ChildProcess() { Terminate(); }

void ChildProcess::Terminate() {
    if (!process_) return;
    // A zero timeout only asks whether the process still runs; one that has ended by itself keeps
    // its exit code.
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
    process_.reset();
}

DWORD ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(OnThisRunner(timeout).count())) != WAIT_OBJECT_0) {
        return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

HWND ChildProcess::FindTopWindow(const wchar_t* className) const {
    return FirstTopWindow([&](HWND window) {
        return ProcessOf(window) == id_ && ::IsWindowVisible(window) && ClassIs(window, className);
    });
}

HWND ChildProcess::WaitForTopWindow(const wchar_t* className, std::chrono::milliseconds timeout) const {
    HWND window = nullptr;
    // Each try stores its result in `window`, so after a timeout it holds null.
    WaitUntil([&] { return (window = FindTopWindow(className)) != nullptr; }, timeout);
    return window;
}

std::wstring ExecutableFolder() {
    const std::wstring path = plat::ExecutablePath();
    // Without a backslash, npos + 1 wraps to 0 and the folder comes out empty.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring ProgramsFolder() {
    // The build gives the dist folder relative to bin/ (empty when both are one), with '/':
    // GetFullPathNameW takes either separator and resolves the "..".
    const std::wstring joined = ExecutableFolder() + L"" VELORIN_PROGRAMS_FROM_BIN;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // On success the length leaves out the terminator and is below the buffer size; otherwise
        // it is the size needed with the terminator. A path of 300 characters first returns 301,
        // then 300 in a buffer of 301.
        const DWORD length = ::GetFullPathNameW(joined.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) throw std::runtime_error("the shipped programs' folder cannot be made whole");
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.back() != L'\\') full += L'\\';
    return full;
}

bool BringToFront(HWND window) {
    // The system may refuse the request, so each round asks again and only the next round's check
    // counts as success.
    return WaitUntil([&] {
        if (::GetForegroundWindow() == window) return true;
        ::SetForegroundWindow(window);
        return false;
    }, std::chrono::seconds(5));
}

}  // namespace testkit
