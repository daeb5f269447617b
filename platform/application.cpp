#include "platform/application.h"

#include "platform/executable_path.h"
#include "platform/text.h"

#include <cwctype>
#include <stdexcept>

namespace plat {

TApplication Application;

std::string TitleFromExecutableName(std::wstring_view fileName) {
    std::wstring title(fileName.substr(0, fileName.find(L'.')));
    for (size_t i = 1; i < title.size(); ++i) title[i] = static_cast<wchar_t>(std::towlower(title[i]));
    return WideToUtf8(title);
}

const std::string& TApplication::Title() {
    if (title_.empty()) {
        const std::wstring path = ExecutablePath();
        const std::wstring_view full(path);
        const size_t slash = full.find_last_of(L"\\/");
        title_ = TitleFromExecutableName(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
    }
    return title_;
}

bool TApplication::ProcessOneMessage(MSG& msg) {
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
    } else {
        // Dialog navigation (Tab, Enter) for our forms, which are plain windows with
        // WS_EX_CONTROLPARENT.
        HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (!root || !::IsDialogMessageW(root, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (ProcessOneMessage(msg)) {
    }
}

void TApplication::Run() {
    while (!terminated_) {
        ::WaitMessage();
        ProcessMessages();
    }
}

void TApplication::Terminate() {
    ::PostQuitMessage(0);
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

void TApplication::ShowException(const std::exception& error) {
    const std::wstring text = Utf8ToWide(error.what());
    const std::wstring caption = Utf8ToWide(Title());
    ShowModalBox(text, caption, MB_OK | MB_ICONERROR);
}

namespace {

// The window with the keyboard focus in the input of `thread`; none when it has none.
HWND FocusOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// How long the program that was in front may take to give its control the focus back.
constexpr DWORD kFocusBackMs = 2000;

}  // namespace

int ShowModalBox(const std::wstring& text, const std::wstring& caption, UINT style) {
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

}  // namespace plat
