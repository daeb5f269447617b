#pragma once
// Pictures of the screen for a person to look at: the test and demo worlds save what a user
// would see.

#include <windows.h>

#include <string>

namespace testkit {

// Saves `part` of the screen (clipped to it) as a 24-bit BMP at `path`. False when it cannot.
bool SaveScreenPicture(const std::wstring& path, RECT part);

// With the environment variable `variable` set (a Unix path, as the test command gives it),
// saves what the screen shows of `window` there as a 24-bit BMP.
void SaveWindowPicture(HWND window, const char* variable);

}  // namespace testkit
