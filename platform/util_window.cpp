/*
 * Registers one window class on first use, creates an unseen zero-sized window of it for each
 * object, and finds the object again through the pointer kept in the window's user data.
 * WindowProc serves all these windows: it offers a message to the object's handler and falls back
 * on default processing when no object is attached or the handler declines.
 */
#include "platform/util_window.h"

#include "platform/errors.h"

namespace plat {
namespace {

constexpr char kClassName[] = "VelorinUtilWindow";

HINSTANCE ModuleInstance() { return ::GetModuleHandleA(nullptr); }

bool RegisterUtilClass(WNDPROC proc) {
    WNDCLASSA existing;
    if (::GetClassInfoA(ModuleInstance(), kClassName, &existing)) return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = kClassName;
    // Another thread may register the class between the lookup and this call, so finding it
    // already there counts as success.
    return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

TUtilWindow::TUtilWindow(Handler handler) : handler_(std::move(handler)) {
    if (!RegisterUtilClass(&TUtilWindow::WindowProc)) throw Exception("ウィンドウクラスを登録できませんでした");
    // With no parent this is a top-level window, which receives broadcast messages; a message-only
    // window would not.
    window_.reset(::CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    ModuleInstance(), nullptr));
    if (!window_) throw Exception("ウィンドウを作成できませんでした");
    // Attached after creation: the creation messages need no handler of ours.
    ::SetWindowLongPtrA(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TUtilWindow::~TUtilWindow() {
    // Detached first: the destruction messages must not reach a handler whose owner is going.
    if (window_) ::SetWindowLongPtrA(window_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK TUtilWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TUtilWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (self && self->handler_ && self->handler_(message, wParam, lParam, result)) return result;
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace plat
