#include "child_process.h"

#include "wait.h"

#include <stdexcept>
#include <vector>

namespace testkit {

ChildProcess::ChildProcess(const std::wstring& commandLine) {
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        throw std::runtime_error("cannot start a test program");
    }
    ::CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
    ::WaitForInputIdle(info.hProcess, 10000);
}

ChildProcess::~ChildProcess() { Terminate(); }

void ChildProcess::Terminate() {
    if (!process_) return;
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
    process_.reset();
}

DWORD ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

HWND ChildProcess::FindTopWindow(const wchar_t* className) const {
    struct Search {
        DWORD pid;
        const wchar_t* className;
        HWND found;
    } search{id_, className, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            wchar_t name[128] = {};
            ::GetClassNameW(window, name, 128);
            if (pid == s->pid && ::IsWindowVisible(window) && lstrcmpiW(name, s->className) == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ChildProcess::WaitForTopWindow(const wchar_t* className, std::chrono::milliseconds timeout) const {
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindTopWindow(className)) != nullptr; }, timeout);
    return window;
}

std::wstring ExecutableFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool BringToFront(HWND window) {
    return WaitUntil([&] {
        if (::GetForegroundWindow() == window) return true;
        ::SetForegroundWindow(window);
        return false;
    }, std::chrono::seconds(5));
}

}  // namespace testkit
