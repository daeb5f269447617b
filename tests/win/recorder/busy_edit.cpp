// A typing target for tests: a window holding an edit control whose program works for a while,
// answering nothing meanwhile:
//   busy_edit.exe MILLISECONDS
//     a multi-line Unicode edit control, as notepad's, whose program sleeps for the given
//     milliseconds after each Enter it takes (a point-of-sale program looking the code up);
//   busy_edit.exe field MILLISECONDS
//     a single-line Unicode edit control whose program sleeps for the given milliseconds after
//     each character it takes, and selects all its text when it takes an Enter, so that the next
//     scan replaces it (a till's code field on a slow machine). Its window's caption lists the
//     codes it took: at each Enter the field's text and "\r", or "+\r" for an Enter taken with
//     Shift down (a Shift byte set for the next scan's capital before the field took the Enter).

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The field's text, as taken at an Enter, added to the list in the window's caption; then the
// text is selected.
void TakeCode(HWND window) {
    const std::wstring taken = WindowText(window) + WindowText(g_edit) + (::GetKeyState(VK_SHIFT) < 0 ? L"+\r" : L"\r");
    ::SetWindowTextW(window, taken.c_str());
    ::SendMessageW(g_edit, EM_SETSEL, 0, -1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const bool field = std::strncmp(commandLine, "field ", 6) == 0;
    const DWORD busyMilliseconds = std::strtoul(commandLine + (field ? 6 : 0), nullptr, 10);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FrameProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"VelorinBusyEdit";
    if (!::RegisterClassW(&windowClass)) return 3;
    // Shown only once its edit control is there: the tests look for the edit as soon as the
    // window is visible, and on a slow machine they would find the frame alone.
    HWND window = ::CreateWindowExW(0, L"VelorinBusyEdit", field ? L"" : L"Busy edit", WS_OVERLAPPEDWINDOW,
                                    100, 100, 480, 240, nullptr, nullptr, instance, nullptr);
    if (!window) return 4;
    const DWORD editStyle = field ? WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL
                                  : WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    g_edit = ::CreateWindowExW(0, L"Edit", L"", editStyle, 0, 0, 480, 240, window, nullptr, instance, nullptr);
    if (!g_edit) return 5;
    RECT client{};
    ::GetClientRect(window, &client);
    ::MoveWindow(g_edit, 0, 0, client.right, client.bottom, TRUE);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ::SetFocus(g_edit);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        const bool enter = msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
        if (field && enter) TakeCode(window);
        // The field's Enter takes its time as the character it makes (WM_CHAR 13).
        if (field ? msg.message == WM_CHAR : enter) ::Sleep(busyMilliseconds);
    }
    return 0;
}
