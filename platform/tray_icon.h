#pragma once
// A notification-area icon with a popup menu. While Active, one icon is shown; releasing the
// right mouse button over it shows the menu at the pointer and runs the chosen item's handler;
// a double click runs OnDblClick; a left click does nothing. The icon is added again when the
// taskbar is re-created (Explorer restarted), and removed when the object is destroyed.
// Main thread only. Errors escaping a handler go to the default error display.

#include "platform/unique_handle.h"
#include "platform/util_window.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class TPopupMenu {
public:
    // Appends an item; `picture` (may be empty) is shown beside the caption (UTF-8). Returns
    // its index. An item without `onClick` is shown greyed: a line of information.
    size_t Add(std::string caption, UniqueBitmap picture, std::function<void()> onClick);
    // A hidden item is left out of the menu until shown again; every item starts shown.
    void SetVisible(size_t index, bool visible) { items_.at(index).visible = visible; }
    void SetCaption(size_t index, std::string caption) { items_.at(index).caption = std::move(caption); }
    // Shows the menu at `at` (screen coordinates) for `owner`, waits for a choice and runs the
    // chosen item's handler. Returns the index chosen (among all items), or -1.
    int Popup(HWND owner, POINT at);
    size_t Count() const { return items_.size(); }

private:
    struct Item {
        std::string caption;
        UniqueBitmap picture;
        std::function<void()> onClick;
        bool visible = true;
    };
    std::vector<Item> items_;
};

class TTrayIcon {
public:
    TTrayIcon();
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // Takes a copy of `icon`; a shown icon changes at once.
    void SetIcon(HICON icon);
    // The tooltip (UTF-8, at most 127 characters shown). Also the title of NotifyWindow, so
    // that a program outside can read what the icon says.
    void SetHint(const std::string& hint);
    const std::string& Hint() const { return hint_; }
    // True adds the icon to the notification area, false removes it. Raises plat::Exception when
    // the shell refuses to add it.
    void SetActive(bool active);
    bool Active() const { return wantShown_; }
    void SetPopupMenu(TPopupMenu* menu) { menu_ = menu; }

    std::function<void()> OnDblClick;

    // The window that receives the icon's notifications (for tests).
    HWND NotifyWindow() const { return window_.Handle(); }
    static constexpr UINT kCallbackMessage = WM_APP + 0x7A;

private:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool ShowIcon(DWORD command);
    void OnNotify(UINT mouseMessage);

    TUtilWindow window_;
    UniqueIcon icon_;
    std::string hint_;
    TPopupMenu* menu_ = nullptr;
    bool wantShown_ = false;   // what the program asked for
    bool shown_ = false;       // what the shell has
    UINT taskbarCreated_ = 0;
};

}  // namespace plat
