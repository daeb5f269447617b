#pragma once
// What a process holds, for tests that open and close things many times: its handle count and
// its thread count (Toolhelp). This process unless another one is named.

#include <windows.h>
#include <tlhelp32.h>

namespace testkit {

inline DWORD HandleCount(HANDLE process = ::GetCurrentProcess()) {
    DWORD count = 0;
    ::GetProcessHandleCount(process, &count);
    return count;
}

inline int ThreadCount(DWORD processId = ::GetCurrentProcessId()) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == processId) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

}  // namespace testkit
