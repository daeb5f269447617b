#include "platform/form.h"

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace plat {

TForm* TForm::mainForm_ = nullptr;

namespace {

constexpr UINT kWmDpiChanged = 0x02E0;  // Windows 8.1 and later; declared only for newer WINVERs

// Functions of newer systems, looked up at run time so the program still starts on Vista.
template <typename Fn>
Fn User32Function(const char* name) {
    const FARPROC function = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(function));
}

int DpiOfWindow(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustFn>("AdjustWindowRectExForDpi");
    if (adjustForDpi && adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

UINT RestoreTopMostMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"plat.TForm.RestoreTopMost");
    return message;
}

DWORD FormStyle(const TFormArgs& args) {
    const DWORD frame = args.borderStyle == TBorderStyle::bsDialog ? (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
                                                                   : WS_OVERLAPPEDWINDOW;
    return frame | WS_CLIPCHILDREN;
}

DWORD FormExStyle(const TFormArgs& args) {
    DWORD exStyle = WS_EX_CONTROLPARENT | (args.owner ? 0 : WS_EX_APPWINDOW);
    if (args.borderStyle == TBorderStyle::bsDialog) exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    if (args.stayOnTop) exStyle |= WS_EX_TOPMOST;
    return exStyle;
}

void RegisterFormClass(const wchar_t* className, WNDPROC procedure) {
    static bool commonControlsReady = false;
    if (!commonControlsReady) {
        // Loads the version 6 controls that the manifest asks for.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);
        commonControlsReady = true;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // The program's own icon if it has one. IDI_APPLICATION and IDC_ARROW are 32512, spelt out
    // because their macros are the ANSI forms without UNICODE.
    windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
    if (!windowClass.hIcon) windowClass.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = className;
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw Exception("ウィンドウクラスを登録できません");
    }
}

}  // namespace

TForm::TForm(const TFormArgs& args) : args_(args), font_(args.font) {
    RegisterFormClass(args_.className, &TForm::StaticWndProc);
    if (!(args_.color & clSystemColor)) brush_.reset(::CreateSolidBrush(ColorToRGB(args_.color)));
    const std::wstring caption = Utf8ToWide(args_.caption);
    // StaticWndProc keeps handle_ from WM_NCCREATE on.
    ::CreateWindowExW(FormExStyle(args_), args_.className, caption.c_str(), FormStyle(args_), CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, args_.owner ? args_.owner->Handle() : nullptr,
                      nullptr, ::GetModuleHandleW(nullptr), this);
    if (!handle_) throw Exception("ウィンドウを作成できません");
    try {
        ApplyDpi(DpiOfWindow(handle_), nullptr);
    } catch (...) {
        ::DestroyWindow(handle_);  // no destructor runs for a form whose constructor threw
        throw;
    }
    if (!mainForm_) mainForm_ = this;
}

TForm::~TForm() {
    if (mainForm_ == this) mainForm_ = nullptr;
    if (handle_) ::DestroyWindow(handle_);
}

void TForm::Show() {
    if (!shownOnce_) {
        ArrangeTabOrder();
        shownOnce_ = true;
    }
    ::ShowWindow(handle_, SW_SHOW);
    ::UpdateWindow(handle_);
}

void TForm::Hide() { ::ShowWindow(handle_, SW_HIDE); }

bool TForm::Visible() const { return handle_ && ::IsWindowVisible(handle_); }

void TForm::Close() { ::SendMessageW(handle_, WM_CLOSE, 0, 0); }

TModalResult TForm::ShowModal() {
    // The owner is given back its input on every way out, before this form hides, so that the
    // system activates it and not another program's window.
    struct OwnerDisabled {
        HWND owner;
        explicit OwnerDisabled(HWND window) : owner(window && ::IsWindowEnabled(window) ? window : nullptr) {
            if (owner) ::EnableWindow(owner, FALSE);
        }
        ~OwnerDisabled() {
            if (owner) ::EnableWindow(owner, TRUE);
        }
    };
    modalResult_ = TModalResult::mrNone;
    {
        const OwnerDisabled disabled(args_.owner ? args_.owner->Handle() : nullptr);
        modal_ = true;
        Show();
        ::SetForegroundWindow(handle_);
        while (modalResult_ == TModalResult::mrNone && !Application.Terminated()) {
            ::WaitMessage();
            Application.ProcessMessages();
        }
        modal_ = false;
    }
    Hide();
    return modalResult_;
}

void TForm::FormClose(TCloseAction& /*action*/) {}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TForm::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's frames between us and the message loop.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        Application.HandleException();
        return 0;
    }
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (TControl* control = FindControl(reinterpret_cast<HWND>(lParam))) {
            control->Notify(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (TControl* control = FindControl(reinterpret_cast<HWND>(lParam))) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ColorToRGB(control->Font().color));
            ::SetBkColor(dc, ColorToRGB(args_.color));
            return reinterpret_cast<LRESULT>(brush_ ? brush_.get()
                                                    : ::GetSysColorBrush(static_cast<int>(args_.color & 0xFF)));
        }
        break;
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(handle_, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client,
                   brush_ ? brush_.get() : ::GetSysColorBrush(static_cast<int>(args_.color & 0xFF)));
        return 1;
    }
    case WM_ACTIVATE:
        if (KeepFocus(LOWORD(wParam) != WA_INACTIVE)) return 0;
        break;
    case WM_ENABLE: LeaveTopBandForBoxes(wParam != 0); break;
    case WM_CLOSE: {
        TCloseAction action = TCloseAction::caHide;
        FormClose(action);
        if (action == TCloseAction::caNone) return 0;
        if (modal_) {
            if (modalResult_ == TModalResult::mrNone) modalResult_ = TModalResult::mrCancel;
            return 0;  // ShowModal hides it
        }
        if (this == mainForm_) Application.Terminate();
        Hide();
        return 0;
    }
    case kWmDpiChanged:
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_NCDESTROY: {
        const LRESULT result = WndProc(message, wParam, lParam);
        ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        for (TControl* control : controls_) control->Detach();
        handle_ = nullptr;
        lastFocus_ = nullptr;
        return result;
    }
    default:
        if (message == RestoreTopMostMessage() && steppedDown_ && ::IsWindowEnabled(handle_)) {
            steppedDown_ = false;
            ::SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        }
        break;
    }
    return WndProc(message, wParam, lParam);
}

// Keeps the keyboard focus on the control that had it, as a dialog does: noted when the form is
// left, given back when it is activated. True when it was given back.
bool TForm::KeepFocus(bool activated) {
    if (!activated) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(handle_, focus)) lastFocus_ = focus;
        return false;
    }
    HWND target = lastFocus_ ? lastFocus_ : FirstTabStop();
    if (!target) return false;
    ::SetFocus(target);
    return true;
}

// A modal box of ours disables us while it is up. One without an owner would stay hidden behind
// a stay-on-top form, so the form steps down from the topmost band. It steps up again once the
// box is gone: while a box it owns still exists, the system keeps the form below it and so out
// of the band.
void TForm::LeaveTopBandForBoxes(bool enabled) {
    if (args_.stayOnTop && !enabled) {
        steppedDown_ = true;
        ::SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else if (enabled && steppedDown_) {
        ::PostMessageW(handle_, RestoreTopMostMessage(), 0, 0);
    }
}

int TForm::AddControl(TControl* control) {
    controls_.push_back(control);
    return nextControlId_++;
}

void TForm::RemoveControl(TControl* control) {
    if (control->Handle() && control->Handle() == lastFocus_) lastFocus_ = nullptr;
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

TControl* TForm::FindControl(HWND child) const {
    if (!child) return nullptr;
    for (TControl* control : controls_) {
        if (control->Handle() == child) return control;
    }
    return nullptr;
}

void TForm::ArrangeTabOrder() {
    // The dialog manager walks tab stops in z-order, within each container (the form or a panel
    // with WS_EX_CONTROLPARENT): put them there in tab order, creation order breaking ties and
    // controls without a tab order last.
    std::vector<TControl*> stops;
    for (TControl* control : controls_) {
        const bool tabStop = ::GetWindowLongPtrW(control->Handle(), GWL_STYLE) & WS_TABSTOP;
        const bool container = ::GetWindowLongPtrW(control->Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT;
        if (tabStop || container) stops.push_back(control);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const TControl* a, const TControl* b) {
        const unsigned orderA = static_cast<unsigned>(a->TabOrder());  // -1 sorts last
        const unsigned orderB = static_cast<unsigned>(b->TabOrder());
        return orderA < orderB;
    });
    std::vector<std::pair<HWND, HWND>> lastInContainer;  // container -> last stop placed in it
    for (TControl* control : stops) {
        HWND container = ::GetParent(control->Handle());
        auto last = std::find_if(lastInContainer.begin(), lastInContainer.end(),
                                 [&](const auto& entry) { return entry.first == container; });
        if (last == lastInContainer.end()) last = lastInContainer.insert(last, {container, HWND_TOP});
        ::SetWindowPos(control->Handle(), last->second, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        last->second = control->Handle();
    }
}

HWND TForm::FirstTabStop() const {
    // The dialog manager's first stop, looking into containers.
    HWND first = ::GetNextDlgTabItem(handle_, nullptr, FALSE);
    if (first && first != handle_) return first;
    for (HWND child = ::GetWindow(handle_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return child;
    }
    return nullptr;
}

SIZE TForm::WindowSizeForClient() const {
    RECT rect{0, 0, ScaleForDpi(args_.clientWidth, dpi_), ScaleForDpi(args_.clientHeight, dpi_)};
    AdjustWindowRectForDpi(rect, FormStyle(args_), FormExStyle(args_), dpi_);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void TForm::ApplyDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    fontHandle_ = CreateFontForDpi(font_, dpi_);
    const SIZE size = WindowSizeForClient();
    POINT origin{args_.left, args_.top};
    if (suggested) {
        origin = POINT{suggested->left, suggested->top};
    } else if (args_.position == TPosition::poScreenCenter) {
        origin = POINT{(::GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, (::GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2};
    }
    ::SetWindowPos(handle_, nullptr, origin.x, origin.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    for (TControl* control : controls_) control->ApplyDpi(dpi_);
}

}  // namespace plat
