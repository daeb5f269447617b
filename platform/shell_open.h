#pragma once
// Opening a file or a folder as Explorer does: with the program the system has for it (a folder
// in an Explorer window). Main thread only.

#include <windows.h>

#include <string>

namespace plat {

// False when the system opened nothing (no such path, no program for the file's kind).
bool ShellOpen(HWND owner, const std::wstring& path);

// Whether `path` names an existing folder.
bool FolderExists(const std::wstring& path);
bool FileExists(const std::wstring& path);

}  // namespace plat
