#pragma once
// A hidden window whose messages go to a callable, in the manner of the framework's
// AllocateHWnd: a real top-level window, never shown, owned by the thread that creates it, so
// that other threads can hand it messages. Messages the handler does not take go to
// DefWindowProcA.

#include "platform/unique_handle.h"

#include <windows.h>

#include <functional>

namespace plat {

class TUtilWindow {
public:
    // Returns true when it handled the message (and set `result`).
    using Handler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    // Throws plat::Exception when the window cannot be created.
    explicit TUtilWindow(Handler handler);
    ~TUtilWindow();  // on the creating thread
    // Neither copied nor moved: the window holds the object's address.
    TUtilWindow(const TUtilWindow&) = delete;
    TUtilWindow& operator=(const TUtilWindow&) = delete;

    HWND Handle() const { return window_.get(); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    UniqueWindow window_;  // after handler_: the window goes first
};

}  // namespace plat
