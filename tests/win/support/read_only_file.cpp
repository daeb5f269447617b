#include "read_only_file.h"

#include "platform/text.h"

#include <windows.h>

namespace testkit {

namespace {

// The Unix name of a Windows path, from Wine's own export; empty on Windows.
std::string UnixNameOf(const std::wstring& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found));
    if (!unixName) return {};
    char* name = unixName(path.c_str());
    if (!name) return {};
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

// Starts Linux's chattr on a file: Wine starts a Unix program as it does a Windows one, but gives
// no handle that tells when it has ended (the caller looks at the file instead).
bool StartChattr(const char* flag, const std::string& unixPath) {
    std::wstring command = plat::Utf8ToWide("/usr/bin/chattr " + std::string(flag) + " \"" + unixPath + "\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\usr\\bin\\chattr", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    return true;
}

// Waits until a write is refused (`refused`) or allowed again; false when it is not so within 10 s.
bool WaitForWrites(const std::wstring& path, bool refused) {
    for (int i = 0; i < 200; ++i) {
        if (WriteRefused(path) == refused) return true;
        ::Sleep(50);
    }
    return false;
}

}  // namespace

bool WriteRefused(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    ::CloseHandle(file);
    return false;
}

ReadOnlyFile::ReadOnlyFile(const std::wstring& path) : path_(path) {
    ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    if (Refused()) return;
    const std::string unixPath = UnixNameOf(path_);
    if (unixPath.empty() || !StartChattr("+i", unixPath)) return;
    unixPath_ = unixPath;  // undone in any case: it may have taken after the wait
    WaitForWrites(path_, true);
}

ReadOnlyFile::~ReadOnlyFile() {
    // Wine as root writes the file once it is no longer immutable, read-only or not.
    if (!unixPath_.empty() && StartChattr("-i", unixPath_)) WaitForWrites(path_, false);
    ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool ReadOnlyFile::Refused() const { return WriteRefused(path_); }

}  // namespace testkit
