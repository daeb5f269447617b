// A typing target for tests: a form of three single-line edit fields, run by a loop that calls
// IsDialogMessage (Tab and Shift+Tab move between the fields, as in any dialog):
//   form.exe dialog   the plain form;
//   form.exe enter    Enter moves to the next field (the habit of many sales and stock programs);
//   form.exe auto     the first two fields hold 3 and 4 characters and move on when full
//                     (on EN_CHANGE), as the boxes of a postal code do;
//   form.exe automax  the same limits, moving on only when a character did not fit (EN_MAXTEXT):
//                     the character that moved it is refused by the full field;
//   form.exe slow     each field takes 300 ms over every character.
// Its caption is the fields' texts joined by "|", kept up to date; it prints them too, a line
// each, when it closes.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFields = 3;
constexpr int kFirstFieldId = 100;
constexpr int kLimits[kFields] = {3, 4, 0};  // auto modes: 0 is the control's own limit

enum class Mode { Dialog, Enter, Auto, AutoMax, Slow };

Mode g_mode = Mode::Dialog;
HWND g_fields[kFields] = {};

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

int FieldIndex(HWND window) {
    for (int i = 0; i < kFields; ++i) {
        if (g_fields[i] == window) return i;
    }
    return -1;
}

void ShowTexts(HWND form) {
    std::wstring caption;
    for (int i = 0; i < kFields; ++i) caption += (i ? L"|" : L"") + WindowText(g_fields[i]);
    ::SetWindowTextW(form, caption.c_str());
}

void MoveOn(int field) {
    if (field + 1 < kFields) ::SetFocus(g_fields[field + 1]);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int field = static_cast<int>(LOWORD(wParam)) - kFirstFieldId;
        if (field < 0 || field >= kFields) break;
        const UINT code = HIWORD(wParam);
        if (code == EN_CHANGE) {
            ShowTexts(window);
            if (g_mode == Mode::Auto && kLimits[field] &&
                ::GetWindowTextLengthW(g_fields[field]) >= kLimits[field]) {
                MoveOn(field);
            }
        }
        if (code == EN_MAXTEXT && g_mode == Mode::AutoMax) MoveOn(field);
        return 0;
    }
    case WM_SETFOCUS: ::SetFocus(g_fields[0]); return 0;
    case WM_DESTROY:
        for (HWND field : g_fields) {
            char text[256] = {};
            ::GetWindowTextA(field, text, sizeof text);
            std::printf("%s\n", text);
        }
        std::fflush(stdout);
        ::PostQuitMessage(0);
        return 0;
    default: break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

Mode ModeOf(const char* commandLine) {
    if (std::strcmp(commandLine, "enter") == 0) return Mode::Enter;
    if (std::strcmp(commandLine, "auto") == 0) return Mode::Auto;
    if (std::strcmp(commandLine, "automax") == 0) return Mode::AutoMax;
    if (std::strcmp(commandLine, "slow") == 0) return Mode::Slow;
    return Mode::Dialog;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    g_mode = ModeOf(commandLine);

    WNDCLASSW formClass{};
    formClass.lpfnWndProc = FormProc;
    formClass.hInstance = instance;
    formClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    formClass.lpszClassName = L"VelorinForm";
    if (!::RegisterClassW(&formClass)) return 3;
    HWND form = ::CreateWindowExW(WS_EX_CONTROLPARENT, L"VelorinForm", L"||", WS_OVERLAPPEDWINDOW, 100, 100, 360,
                                  200, nullptr, nullptr, instance, nullptr);
    if (!form) return 4;
    for (int i = 0; i < kFields; ++i) {
        g_fields[i] = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 20, 20 + 40 * i, 300, 28,
                                        form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstFieldId + i)),
                                        instance, nullptr);
        if (!g_fields[i]) return 5;
        const bool limited = g_mode == Mode::Auto || g_mode == Mode::AutoMax;
        if (limited && kLimits[i]) ::SendMessageW(g_fields[i], EM_LIMITTEXT, kLimits[i], 0);
    }
    // Shown only once its fields are there: the tests look for them as soon as it is visible.
    ::ShowWindow(form, SW_SHOW);
    ::SetForegroundWindow(form);
    ::SetFocus(g_fields[0]);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        const int field = FieldIndex(msg.hwnd);
        if (g_mode == Mode::Enter && field >= 0 && msg.wParam == VK_RETURN &&
            (msg.message == WM_KEYDOWN || msg.message == WM_CHAR)) {
            if (msg.message == WM_KEYDOWN) MoveOn(field);
            continue;  // the field never sees it: no beep, no line end
        }
        if (::IsDialogMessageW(form, &msg)) {
            if (g_mode == Mode::Slow && msg.message == WM_CHAR && field >= 0) ::Sleep(300);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
