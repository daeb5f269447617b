#include "platform/dialogs.h"

#include "platform/application.h"
#include "platform/text.h"

#include <windows.h>

namespace plat {

std::string_view MessageDlgCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return "警告";
    case TMsgDlgType::mtError: return "エラー";
    case TMsgDlgType::mtInformation: return "情報";
    case TMsgDlgType::mtConfirmation: return "確認";
    case TMsgDlgType::mtCustom: break;
    }
    return Application.Title();
}

unsigned IconStyle(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return MB_ICONWARNING;
    case TMsgDlgType::mtError: return MB_ICONERROR;
    case TMsgDlgType::mtInformation: return MB_ICONINFORMATION;
    case TMsgDlgType::mtConfirmation: return MB_ICONQUESTION;
    case TMsgDlgType::mtCustom: break;
    }
    return 0;
}

namespace {

UINT ButtonStyle(unsigned buttons) {
    if ((buttons & (mbYes | mbNo | mbCancel)) == (mbYes | mbNo | mbCancel)) return MB_YESNOCANCEL;
    if ((buttons & (mbYes | mbNo)) == (mbYes | mbNo)) return MB_YESNO;
    if ((buttons & (mbOK | mbCancel)) == (mbOK | mbCancel)) return MB_OKCANCEL;
    return MB_OK;
}

// The window with the keyboard focus in the input of `thread`; none when it has none.
HWND FocusOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// How long the program that was in front may take to give its control the focus back.
constexpr DWORD kFocusBackMs = 2000;

}  // namespace

int ShowModalBox(const std::wstring& text, const std::wstring& caption, unsigned style) {
    const HWND active = ::GetActiveWindow();
    const HWND owner =
        active && ::GetWindowThreadProcessId(active, nullptr) == ::GetCurrentThreadId() ? active : nullptr;
    const HWND inFront = ::GetForegroundWindow();
    const DWORD frontThread = inFront ? ::GetWindowThreadProcessId(inFront, nullptr) : 0;
    const HWND focus = frontThread ? FocusOf(frontThread) : nullptr;
    const int answer = ::MessageBoxW(owner, text.c_str(), caption.c_str(), style | MB_TASKMODAL);
    // An owned box gives the activation back to its owner; for one owned by none the system picks
    // the next window. Answered, the box was in front: the window it came over may be brought back.
    if (owner || !inFront || !::IsWindow(inFront) || !::IsWindowVisible(inFront) || !::IsWindowEnabled(inFront)) {
        return answer;
    }
    if (::GetForegroundWindow() != inFront) ::SetForegroundWindow(inFront);
    // The program takes its activation when it next looks at its queue, and only then gives its
    // control the focus again: a key posted before that would go to no window, or to its frame.
    const DWORD start = ::GetTickCount();
    while (focus && ::IsWindow(focus) && FocusOf(frontThread) != focus && ::GetTickCount() - start < kFocusBackMs) {
        ::Sleep(10);
    }
    return answer;
}

int MessageDlg(std::string_view message, TMsgDlgType type, unsigned buttons, int /*helpContext*/) {
    const std::wstring text = Utf8ToWide(message);
    const std::wstring caption = Utf8ToWide(MessageDlgCaption(type));
    return ShowModalBox(text, caption, IconStyle(type) | ButtonStyle(buttons));
}

void ShowMessage(std::string_view message) {
    const std::wstring text = Utf8ToWide(message);
    const std::wstring caption = Utf8ToWide(Application.Title());
    // With no owner the system centres the box on the screen.
    ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL);
}

}  // namespace plat
