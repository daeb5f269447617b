#include "platform/tray_icon.h"

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <shellapi.h>

#include <iterator>

namespace plat {

size_t TPopupMenu::Add(std::string caption, UniqueBitmap picture, std::function<void()> onClick) {
    items_.push_back({std::move(caption), std::move(picture), std::move(onClick)});
    return items_.size() - 1;
}

int TPopupMenu::Popup(HWND owner, POINT at) {
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu) throw Exception("メニューを作成できません");
    std::vector<std::wstring> captions;  // alive until the menu is gone
    captions.reserve(items_.size());
    UINT position = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].visible) continue;
        captions.push_back(Utf8ToWide(items_[i].caption));
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | (items_[i].picture ? MIIM_BITMAP : 0u);
        info.fState = items_[i].onClick ? MFS_ENABLED : MFS_GRAYED;
        info.wID = static_cast<UINT>(i + 1);
        info.dwTypeData = captions.back().data();
        info.hbmpItem = items_[i].picture.get();
        ::InsertMenuItemW(menu.get(), position++, TRUE, &info);
    }
    // The owner must be in front, or the menu does not close when the user clicks elsewhere.
    ::SetForegroundWindow(owner);
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
    ::PostMessageW(owner, WM_NULL, 0, 0);  // lets the menu close properly on the next show
    if (chosen == 0 || chosen > items_.size()) return -1;
    const int index = static_cast<int>(chosen - 1);
    if (items_[static_cast<size_t>(index)].onClick) items_[static_cast<size_t>(index)].onClick();
    return index;
}

TTrayIcon::TTrayIcon()
    : window_([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
          return HandleMessage(message, wParam, lParam, result);
      }),
      taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {}

TTrayIcon::~TTrayIcon() {
    if (shown_) ShowIcon(NIM_DELETE);
}

void TTrayIcon::SetIcon(HICON icon) {
    // The copy belongs to this object, so the caller stays free to destroy its own icon. A null
    // icon clears the picture.
    icon_.reset(icon ? ::CopyIcon(icon) : nullptr);
    if (shown_) ShowIcon(NIM_MODIFY);
}

void TTrayIcon::SetHint(const std::string& hint) {
    hint_ = hint;
    ::SetWindowTextW(window_.Handle(), Utf8ToWide(hint_).c_str());
    if (shown_) ShowIcon(NIM_MODIFY);
}

void TTrayIcon::SetActive(bool active) {
    wantShown_ = active;
    if (active && !shown_) {
        // When the add fails, wantShown_ stays true, so the next taskbar re-creation tries again.
        shown_ = ShowIcon(NIM_ADD);
        if (!shown_) throw Exception("タスクトレイにアイコンを追加できません");
    } else if (!active && shown_) {
        ShowIcon(NIM_DELETE);
        shown_ = false;
    }
}

bool TTrayIcon::ShowIcon(DWORD command) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_.Handle();
    // The shell knows the icon by window and id together, so add, modify and delete must all send
    // the same pair.
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_.get();
    const std::wstring tip = Utf8ToWide(hint_);
    ::lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
    return ::Shell_NotifyIconW(command, &data) != FALSE;
}

bool TTrayIcon::HandleMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message == kCallbackMessage) {
        OnNotify(static_cast<UINT>(lParam));
        result = 0;
        return true;
    }
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // A new taskbar holds no icons, so the icon has to be added, not modified. A refusal here
        // only leaves shown_ false; nothing is thrown.
        shown_ = wantShown_ && ShowIcon(NIM_ADD);
        result = 0;
        return true;
    }
    return false;
}

void TTrayIcon::OnNotify(UINT mouseMessage) {
    try {
        if (mouseMessage == WM_RBUTTONUP && menu_) {
            POINT at{};
            ::GetCursorPos(&at);
            menu_->Popup(window_.Handle(), at);
        } else if (mouseMessage == WM_LBUTTONDBLCLK && OnDblClick) {
            OnDblClick();
        }
    } catch (...) {
        // This runs inside a window procedure, and an exception must not unwind through the system
        // code that called it.
        Application.HandleException();
    }
}

}  // namespace plat
