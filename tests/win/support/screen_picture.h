#pragma once
// Pictures of the screen for a person to look at: the test and demo worlds save what a user
// would see.

#include <windows.h>

#include <string>

namespace testkit {

// Saves `part` of the screen (clipped to it) as a 24-bit BMP at `path`. False when it cannot.
bool SaveScreenPicture(const std::wstring& path, RECT part);

}  // namespace testkit
