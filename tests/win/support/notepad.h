#pragma once
// Wine's own notepad as a typing target: started fresh, its edit control read back as UTF-8. Or
// another program's window holding an edit control, as notepad's does.

#include "child_process.h"

#include <string>

namespace testkit {

class Notepad {
public:
    Notepad();  // starts notepad.exe and waits for its window and edit control
    Notepad(const std::wstring& commandLine, const wchar_t* windowClass);
    HWND Window() const { return window_; }
    HWND Edit() const { return edit_; }
    bool BringToFront() const;
    std::string Text() const;  // the edit control's text, UTF-8
    void Clear() const;
    // Notepad's own intake, the yardstick of typing rates: the bytes posted to the edit control as
    // character messages, each followed by one round trip. Returns once the last is posted.
    void PostCharacters(const std::string& ansiBytes) const;
    // Waits until the text is `expected` (true) or the time is up (false).
    bool WaitForText(const std::string& expected, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    ChildProcess process_;
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
};

}  // namespace testkit
