#include "message_box_closer.h"

#include "platform/text.h"

namespace testkit {
namespace {

HWND FindOwnDialog() {
    struct Search {
        DWORD pid;
        HWND found;
    } search{::GetCurrentProcessId(), nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            if (pid == s->pid && ::IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string WindowText(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return plat::WideToUtf8(text);
}

}  // namespace

MessageBoxCloser::MessageBoxCloser() : watcher_([this] { Watch(); }) {}

MessageBoxCloser::~MessageBoxCloser() {
    stop_ = true;
    watcher_.join();
}

void MessageBoxCloser::Watch() {
    while (!stop_) {
        if (HWND box = FindOwnDialog()) {
            caption_ = WindowText(box);
            text_ = WindowText(::GetDlgItem(box, 0xFFFF));  // the message box's static text
            closed_ = true;
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            return;
        }
        ::Sleep(20);
    }
}

}  // namespace testkit
