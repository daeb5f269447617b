/*
 * Shows the shell's modal folder dialog and turns the picked item into a path; the start folder
 * travels through lParam to the callback, which selects it.
 */
#include "velorin/app/window/folder_picker_win.h"

#include "platform/com.h"

#include <shlobj.h>

namespace velorin {

namespace {

int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM start) {
    // The selection can be set only once the dialog exists; TRUE marks `start` as a path, not an
    // item ID list.
    if (message == BFFM_INITIALIZED && start) ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

}  // namespace

// The folder dialog of the shell, starting at `start`; the folder picked, or none.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start) {
    // BIF_NEWDIALOGSTYLE needs OLE initialized on this thread.
    const plat::ComApartment ole(plat::ComApartment::Kind::kOle);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = L"ログを書くフォルダーを選んでください";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = SelectStartFolder;
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    const plat::UniqueItemIdList picked(::SHBrowseForFolderW(&browse));
    // Null when the person cancels.
    if (!picked) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(picked.get(), path)) return std::nullopt;
    return std::wstring(path);
}

}  // namespace velorin
