/*
 * Gives a child window a C++ object and carries its place, font and clicks between window and
 * form. A TControl registers with the form for its id, creates the window at zero size and lets
 * ApplyDpi set font and bounds; ApplyDpi ends in DpiApplied, where a label fits itself to its
 * caption. Notifications come in through Notify. Two helpers serve controls with a window
 * procedure of their own: one registers the class, the other forwards messages to the parent.
 */
#include "platform/controls.h"

#include "platform/form.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <commctrl.h>

namespace plat {

namespace {

constexpr UINT_PTR kHandCursorSubclass = 1;

LRESULT CALLBACK HandCursorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                                DWORD_PTR /*data*/) {
    // Only the client area gets the hand. Returning TRUE ends the handling of the message; passed
    // on, it could let the class's own pointer replace the hand.
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
        return TRUE;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

TControl::TControl(TForm& owner, const wchar_t* windowClass, DWORD style, const TControlArgs& args, DWORD exStyle)
    : owner_(owner), args_(args) {
    // Comes before the window is created, because the id is handed to CreateWindowExW in the menu
    // argument.
    id_ = owner_.AddControl(this);
    const std::wstring caption = Utf8ToWide(args_.caption);
    HWND parent = args_.parent ? args_.parent->Handle() : owner_.Handle();
    const DWORD visible = args_.visible ? WS_VISIBLE : 0;
    handle_ = ::CreateWindowExW(exStyle, windowClass, caption.c_str(), WS_CHILD | visible | style, 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!handle_) {
        // When a constructor throws, the destructor of its class does not run, so the registration
        // is undone by hand here and in the catch below.
        owner_.RemoveControl(this);
        throw Exception("コントロールを作成できません");
    }
    try {
        ApplyDpi(owner_.Dpi());
    } catch (...) {
        owner_.RemoveControl(this);
        ::DestroyWindow(handle_);
        throw;
    }
}

TControl::~TControl() {
    owner_.RemoveControl(this);
    // After Detach the handle is null and there is no window left to destroy here.
    if (handle_) ::DestroyWindow(handle_);
}

int TControl::Dpi() const { return owner_.Dpi(); }

// Reads the style bit because IsWindowVisible would also say no when just the parent is hidden.
bool TControl::Visible() const { return (::GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void TControl::SetVisible(bool visible) { ::ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE); }

bool TControl::Enabled() const { return ::IsWindowEnabled(handle_) != FALSE; }

void TControl::SetEnabled(bool enabled) { ::EnableWindow(handle_, enabled ? TRUE : FALSE); }

void TControl::SetFocus() { ::SetFocus(handle_); }

// GetFocus returns null when no window of this thread has the focus; without the first test a
// detached control would then count as focused.
bool TControl::Focused() const { return handle_ && ::GetFocus() == handle_; }

void TControl::Repaint() {
    ::InvalidateRect(handle_, nullptr, TRUE);
    ::UpdateWindow(handle_);
}

const TFont& TControl::Font() const { return args_.font ? *args_.font : owner_.Font(); }

std::string TControl::Caption() const {
    const int length = ::GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // GetWindowTextW returns the characters copied without the terminator, so the resize drops the
    // extra unit, and an empty caption gives an empty string.
    text.resize(static_cast<size_t>(::GetWindowTextW(handle_, text.data(), length + 1)));
    return WideToUtf8(text);
}

SIZE TControl::CaptionExtent(int wrapWidth) const {
    const std::wstring text = Utf8ToWide(Caption());
    // DT_CALCRECT draws nothing and only adjusts this rectangle. With a wrapWidth of 200, longer
    // text is broken at 200 and the height grows; with 0 there is no wrapping and the width grows
    // instead.
    RECT bounds{0, 0, wrapWidth, 0};
    HDC dc = ::GetDC(handle_);
    if (!dc) throw Exception("コントロールの大きさを決められません");
    // Measures with the font the window was last given, so WM_SETFONT must have been sent first,
    // as ApplyDpi does.
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(handle_, WM_GETFONT, 0, 0)));
    const UINT wrap = wrapWidth > 0 ? DT_WORDBREAK : 0;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_EXPANDTABS | wrap);
    ::SelectObject(dc, old);
    ::ReleaseDC(handle_, dc);
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void TControl::Resize(int width, int height) {
    ::SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::ApplyDpi(int dpi) {
    // A font of the control's own is made anew for each DPI. Without one fontHandle_ stays empty
    // and the form's handle is borrowed, not owned.
    if (args_.font) fontHandle_ = CreateFontForDpi(*args_.font, dpi);
    HFONT font = fontHandle_ ? fontHandle_.get() : owner_.FontHandle();
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ::SetWindowPos(handle_, nullptr, ScaleForDpi(args_.left, dpi), ScaleForDpi(args_.top, dpi),
                   ScaleForDpi(args_.width, dpi), ScaleForDpi(args_.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    // Must stay last: overrides measure the caption with the new font and replace the size just
    // set.
    DpiApplied(dpi);
}

// SS_NOTIFY: clicks reach the form, and the label sees the mouse (for its pointer).
TLabel::TLabel(TForm& owner, const TControlArgs& args)
    : TControl(owner, L"STATIC", (args.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP) | SS_NOTIFY, args) {
    if (args.cursor == TCursor::crHandPoint && !::SetWindowSubclass(Handle(), HandCursorProc, kHandCursorSubclass, 0)) {
        throw Exception("コントロールを作成できません");
    }
    // While TControl's constructor ran, the virtual call went to its empty DpiApplied, so the
    // first fit to the caption happens here.
    DpiApplied(Dpi());
}

TLabel::~TLabel() {
    // The window still exists here, as TControl's destructor runs later. For a label without the
    // hand pointer the call finds no subclass and changes nothing.
    if (Handle()) ::RemoveWindowSubclass(Handle(), HandCursorProc, kHandCursorSubclass);
}

void TLabel::Notify(WORD code) {
    if (code == STN_CLICKED && OnClick) OnClick(*this);
}

// The designed size is what the designer's fonts gave; the caption decides.
void TLabel::DpiApplied(int dpi) {
    if (!Args().autoSize) return;
    if (Args().wordWrap) {
        // The width stays as designed and only the height follows the caption: 200 at 96 DPI is
        // 300 at 144 DPI, and the lines break at 300.
        const int width = ScaleForDpi(Args().width, dpi);
        Resize(width, CaptionExtent(width).cy);
    } else {
        const SIZE size = CaptionExtent();
        Resize(size.cx, size.cy);
    }
}

TButton::TButton(TForm& owner, const TControlArgs& args, bool isDefault)
    : TControl(owner, L"BUTTON", (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, args) {}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(*this);
}

const wchar_t* RegisterControlClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A class background may be a system colour index plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = name;
    // A class that is already registered counts as success, so this can be called again for every
    // control of the kind. The error code is read only after a failure.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw Exception("ウィンドウクラスを登録できません");
    }
    return name;
}

bool PassUpToForm(HWND container, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        // Sent and not posted, because the sender needs the answer: for the WM_CTLCOLOR messages
        // it is the brush to paint with. For other messages `result` is left untouched.
        result = ::SendMessageW(::GetParent(container), message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

}  // namespace plat
