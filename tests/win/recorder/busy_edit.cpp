// A typing target for tests: a window holding a multi-line Unicode edit control, as notepad's,
// whose program works for a while after each Enter it takes (a point-of-sale program looking the
// code up): once the key is handled it sleeps, answering nothing, for the given milliseconds.
//   busy_edit.exe MILLISECONDS

#include <windows.h>

#include <cstdlib>

namespace {

HWND g_edit = nullptr;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (g_edit) ::MoveWindow(g_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (g_edit) ::SetFocus(g_edit);
        return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const DWORD busyMilliseconds = std::strtoul(commandLine, nullptr, 10);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FrameProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"VelorinBusyEdit";
    if (!::RegisterClassW(&windowClass)) return 3;
    HWND window = ::CreateWindowExW(0, L"VelorinBusyEdit", L"Busy edit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                    480, 240, nullptr, nullptr, instance, nullptr);
    if (!window) return 4;
    g_edit = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0,
                               0, 480, 240, window, nullptr, instance, nullptr);
    if (!g_edit) return 5;
    RECT client{};
    ::GetClientRect(window, &client);
    ::MoveWindow(g_edit, 0, 0, client.right, client.bottom, TRUE);
    ::SetForegroundWindow(window);
    ::SetFocus(g_edit);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) ::Sleep(busyMilliseconds);
    }
    return 0;
}
