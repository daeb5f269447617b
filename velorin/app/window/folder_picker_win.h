#pragma once
// The shell's folder dialog, for the journal's folder on the details page. Main thread only.

#include <windows.h>

#include <optional>
#include <string>

namespace velorin {

// The folder dialog of the shell over `owner`, starting at `start` (none: the shell's choice);
// the folder picked, or none.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start);

}  // namespace velorin
