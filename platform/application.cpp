/*
 * Runs the main thread's message loop and shows errors to the user. Run sleeps until something
 * arrives, then drains the queue through ProcessOneMessage, which sets terminated_ on WM_QUIT and
 * so ends the loop. HandleException rethrows the current exception to get at its text, and
 * ShowException picks a notice or a modal box.
 */
#include "platform/application.h"

#include "platform/dialogs.h"
#include "platform/executable_path.h"
#include "platform/notice_box.h"
#include "platform/text.h"

#include <cwctype>
#include <stdexcept>

namespace plat {

TApplication Application;

std::string TitleFromExecutableName(std::wstring_view fileName) {
    // Without a full stop, find returns npos and the whole name is kept.
    std::wstring title(fileName.substr(0, fileName.find(L'.')));
    for (size_t i = 1; i < title.size(); ++i) title[i] = static_cast<wchar_t>(std::towlower(title[i]));
    return WideToUtf8(title);
}

const std::string& TApplication::Title() {
    // An empty title counts as not set, so it is worked out on first use and then kept.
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
        // The result is still true, so ProcessMessages goes on to empty the queue before Run looks
        // at the flag.
        terminated_ = true;
    } else {
        // Dialog navigation (Tab, Enter) for our forms, which are plain windows with
        // WS_EX_CONTROLPARENT.
        HWND root = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // IsDialogMessageW dispatches what it handles itself, so dispatching again would deliver
        // the message twice.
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
        // The queue must be drained fully, as WaitMessage does not wake for messages an earlier
        // peek has already seen.
        ProcessMessages();
    }
}

void TApplication::Terminate() {
    ::PostQuitMessage(0);
}

void TApplication::TerminateNow() {
    terminated_ = true;
    ::PostQuitMessage(0);
}

void TApplication::HandleException() {
    try {
        // Outside a catch block there is nothing to rethrow and this would call std::terminate.
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

void TApplication::ShowException(const std::exception& error) {
    if (errorsAsNotices_ && !terminated_) {
        ShowNotice(error.what(), Title(), TMsgDlgType::mtError);
        return;
    }
    const std::wstring text = Utf8ToWide(error.what());
    const std::wstring caption = Utf8ToWide(Title());
    ShowModalBox(text, caption, MB_OK | MB_ICONERROR);
}

}  // namespace plat
