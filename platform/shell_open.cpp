/*
 * Hands a path to the shell to open, and tells folders from files by their attributes.
 */
#include "platform/shell_open.h"

#include <shellapi.h>

namespace plat {

bool ShellOpen(HWND owner, const std::wstring& path) {
    // The result is a fake handle: above 32 when the system started something.
    const auto started =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return started > 32;
}

bool FolderExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
    // first or a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace plat
