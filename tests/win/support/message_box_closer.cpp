/*
 * A thread looks for a visible dialog of this process about every 20 ms, records its texts, posts
 * OK and finishes, so each object answers one box at most. The texts are stored before closed_ is
 * set and OK is posted, so they are complete when the modal call returns.
 */
#include "message_box_closer.h"

#include "platform/text.h"
#include "window_search.h"

namespace testkit {
namespace {

HWND FindOwnDialog() {
    return FirstTopWindow([](HWND window) {
        return ProcessOf(window) == ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
               ClassIs(window, L"#32770", false);
    });
}

std::string WindowText(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return plat::WideToUtf8(text);
}

}  // namespace

MessageBoxCloser::MessageBoxCloser() : watcher_([this] { Watch(); }) {}

MessageBoxCloser::~MessageBoxCloser() {
    // The flag must be set before the join, or a watcher that met no box would loop forever.
    stop_ = true;
    watcher_.join();
}

void MessageBoxCloser::Watch() {
    while (!stop_) {
        if (HWND box = FindOwnDialog()) {
            caption_ = WindowText(box);
            text_ = WindowText(::GetDlgItem(box, 0xFFFF));  // the message box's static text
            if (HWND owner = ::GetWindow(box, GW_OWNER)) ownerProcess_ = ProcessOf(owner);
            closed_ = true;
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            return;
        }
        ::Sleep(20);
    }
}

}  // namespace testkit
