/*
 * Drives another program's edit control through window messages, after waiting for its main window
 * and finding the control as a direct child. Text is read back whole on each call, and the waits
 * poll until the state is reached.
 */
#include "notepad.h"

#include "platform/text.h"
#include "wait.h"

#include <stdexcept>

namespace testkit {

Notepad::Notepad() : Notepad(L"notepad.exe", L"Notepad") {}

Notepad::Notepad(const std::wstring& commandLine, const wchar_t* windowClass) : process_(commandLine) {
    // process_ is already built here, so if either check below throws, its destructor ends the
    // program.
    window_ = process_.WaitForTopWindow(windowClass);
    if (!window_) throw std::runtime_error("notepad shows no window");
    edit_ = ::FindWindowExW(window_, nullptr, L"Edit", nullptr);
    if (!edit_) throw std::runtime_error("notepad has no edit control");
}

bool Notepad::BringToFront() const {
    if (!testkit::BringToFront(window_)) return false;
    // The edit control takes the focus when notepad is activated.
    return WaitUntil([&] {
        // GetFocus would report only the calling thread's focus; GetGUIThreadInfo can read that of
        // the other program's thread.
        const DWORD thread = ::GetWindowThreadProcessId(window_, nullptr);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(thread, &info) && info.hwndFocus == edit_;
    }, std::chrono::seconds(5));
}

std::string Notepad::Text() const {
    const LRESULT length = ::SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = ::SendMessageW(edit_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // The copied count leaves out the terminator, so this cuts the spare character.
    text.resize(static_cast<size_t>(copied));
    return plat::WideToUtf8(text);
}

void Notepad::Clear() const { ::SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")); }

void Notepad::PostCharacters(const std::string& ansiBytes) const {
    // The cast to unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 is posted as
    // 233.
    for (const char byte : ansiBytes) {
        ::PostMessageA(edit_, WM_CHAR, static_cast<unsigned char>(byte), 1);
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(edit_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
    }
}

bool Notepad::WaitForText(const std::string& expected, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Text() == expected; }, timeout);
}

}  // namespace testkit
