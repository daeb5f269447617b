#pragma once
// Finding windows of other processes: the walks the test helpers share.

#include <windows.h>

#include <functional>

namespace testkit {

DWORD ProcessOf(HWND window);
// Whether the window's class is `name` (compared without case unless `ignoreCase` is false).
bool ClassIs(HWND window, const wchar_t* name, bool ignoreCase = true);
// The first top-level window for which `matches` holds, or nullptr.
HWND FirstTopWindow(const std::function<bool(HWND)>& matches);
// Calls `visit` for every descendant window of `window`.
void ForEachChild(HWND window, const std::function<void(HWND)>& visit);

}  // namespace testkit
