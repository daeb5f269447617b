#pragma once
// Polling with a deadline, for things another process does in its own time. The waiting thread
// keeps handling its messages, as a program's main thread would: a target attached to our input
// may be waiting for us to answer a sent message.

#include <windows.h>

#include <chrono>
#include <cwchar>

namespace testkit {

// A deadline on this runner: VELORIN_WINE_TIME_SCALE times `timeout` (1 to 20, default 1). The
// win32 build's tests may run in an emulated machine, several times slower than wine64 here; a
// deadline is how long something may take before the test gives up on it, never how long it
// must take, so a longer one only makes a failing test slower.
inline std::chrono::milliseconds OnThisRunner(std::chrono::milliseconds timeout) {
    static const int scale = [] {
        wchar_t text[8] = {};
        const DWORD length = ::GetEnvironmentVariableW(L"VELORIN_WINE_TIME_SCALE", text, 8);
        const long value = length > 0 && length < 8 ? std::wcstol(text, nullptr, 10) : 1;
        return value >= 1 && value <= 20 ? static_cast<int>(value) : 1;
    }();
    return timeout * scale;
}

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + OnThisRunner(timeout);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

}  // namespace testkit
