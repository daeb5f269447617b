// A typing target for tests: a plain ANSI window that logs every key and character message it
// takes from its queue, with the lParam and the Shift and Control bytes of its keyboard state at
// that moment, one line each, flushed at once:
//   KEYDOWN 41 00000001 shift=81 ctrl=00
// A posted WM_APP writes "MARK <wParam>", so a test knows everything posted before it is in.
//   key_recorder.exe LOGFILE
// Built twice: as an ANSI window (key_recorder), whose characters are code page 932 bytes, and
// with UNICODE defined as a Unicode window (unicode_key_recorder), whose characters are UTF-16
// units, as most programs of today take them:
//   CHAR 3042 00000001 shift=00 ctrl=00

#include <windows.h>

#include <cstdio>

namespace {

FILE* g_log = nullptr;

const char* KeyMessageName(UINT message) {
    switch (message) {
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_DEADCHAR: return "DEADCHAR";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_SYSCHAR: return "SYSCHAR";
    case WM_SYSDEADCHAR: return "SYSDEADCHAR";
    default: return nullptr;
    }
}

void Log(const char* name, WPARAM wParam, LPARAM lParam) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    std::fprintf(g_log, "%s %02X %08lX shift=%02X ctrl=%02X\n", name, static_cast<unsigned>(wParam),
                 static_cast<unsigned long>(static_cast<DWORD>(lParam)), state[VK_SHIFT], state[VK_CONTROL]);
    std::fflush(g_log);
}

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_APP: Log("MARK", wParam, lParam); return 0;
    // Taken here so that Alt combinations do not start menu mode.
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return ::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    g_log = std::fopen(commandLine, "w");
    if (!g_log) return 2;

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = RecorderProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = TEXT("VelorinKeyRecorder");
    if (!::RegisterClass(&windowClass)) return 3;
    HWND window = ::CreateWindowEx(0, TEXT("VelorinKeyRecorder"), TEXT("Key recorder"),
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 320, 160, nullptr, nullptr, instance,
                                   nullptr);
    if (!window) return 4;
    ::SetForegroundWindow(window);
    ::SetFocus(window);

    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (const char* name = KeyMessageName(msg.message)) Log(name, msg.wParam, msg.lParam);
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    std::fclose(g_log);
    return 0;
}
