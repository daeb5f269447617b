/*
 * Writes, reads, finds and deletes .lnk files through the shell-link COM object, using IShellLinkW
 * for its contents and IPersistFile for the file. Deleting relies on FindShortcut, which loads the
 * listed shortcuts one by one through GetShortcutTarget and compares their targets.
 */
#include "brisquet/pl_shortcut_utils.h"

#include "brisquet/shortcut_rules.h"
#include "platform/com.h"
#include "platform/directory.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

namespace brisquet {
namespace {

plat::ComPtr<IShellLinkW> CreateShellLink() {
    return plat::CreateComObject(CLSID_ShellLink).As<IShellLinkW>();
}

// Without a NUL it takes all `capacity` characters, so it never reads past the buffer.
std::wstring UpToFirstNul(const wchar_t* buffer, size_t capacity) {
    size_t length = 0;
    while (length < capacity && buffer[length] != L'\0') ++length;
    return std::wstring(buffer, length);
}

}  // namespace

std::wstring GetSpecialFolderPath(int csidl) {
    plat::UniqueItemIdList items;
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, items.put())) || !items) return {};
    // A virtual folder can have an item list and still no file-system path, so this step needs its
    // own check.
    if (!::SHGetPathFromIDListW(items.get(), path)) return {};
    return UpToFirstNul(path, MAX_PATH);
}

bool CreateShortcut(const std::wstring& target, const std::wstring& folder, const std::wstring& name) {
    const plat::ComPtr<IShellLinkW> link = CreateShellLink();
    const plat::ComPtr<IPersistFile> file = link.As<IPersistFile>();
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(std::wstring(ExtractFilePath(target)).c_str());
    const std::wstring fileName = ShortcutFileName(target, folder, name);
    // Only S_OK counts as saved; any other success code is reported as false.
    return file->Save(fileName.c_str(), FALSE) == S_OK;
}

std::wstring GetShortcutTarget(const std::wstring& shortcutFile) {
    const plat::ComPtr<IShellLinkW> link = CreateShellLink();
    const plat::ComPtr<IPersistFile> file = link.As<IPersistFile>();
    if (FAILED(file->Load(shortcutFile.c_str(), STGM_READ))) return {};
    // Zeroed so that the result is "" when GetPath stores nothing.
    wchar_t path[MAX_PATH] = {};
    WIN32_FIND_DATAW findData{};
    link->GetPath(path, MAX_PATH, &findData, SLGP_UNCPRIORITY);
    return UpToFirstNul(path, MAX_PATH);
}

std::wstring FindShortcut(const std::wstring& target, const std::wstring& folder) {
    for (const std::wstring& entry : plat::GetFiles(folder, IsShortcutFileName)) {
        // An unreadable file gives "", which equals no non-empty target, so the search moves on.
        if (SameTargetPath(target, GetShortcutTarget(entry))) return entry;
    }
    return {};
}

bool DeleteShortcut(const std::wstring& target, const std::wstring& folder) {
    const std::wstring shortcut = FindShortcut(target, folder);
    return !shortcut.empty() && ::DeleteFileW(shortcut.c_str()) != 0;
}

}  // namespace brisquet
