#pragma once
// The application object: title, message loop, ProcessMessages and the default error display.
// One per program, used on the main (user-interface) thread only.

#include <windows.h>

#include <exception>
#include <string>

namespace plat {

class TApplication {
public:
    // The title captions message boxes. Until a program sets one it is taken from the
    // executable's name: the part before the first full stop, every letter after the first in
    // lower case ("BRISQUET.EXE" -> "Brisquet").
    const std::string& Title();  // UTF-8
    void SetTitle(std::string title) { title_ = std::move(title); }

    // Dispatches every message waiting in this thread's queue, then returns. A WM_QUIT found
    // on the way marks the application as terminated.
    void ProcessMessages();
    // Runs the message loop until Terminate() or a WM_QUIT.
    void Run();
    void Terminate();
    // Terminated at once, not when the quit message is reached: Windows is ending the session and
    // may end the process as soon as the handler at hand returns, so typing stops at its next key.
    void TerminateNow();
    bool Terminated() const { return terminated_; }

    // The default error display: a message box with the error's text, titled with the
    // application title, with the error icon. Call from a catch block; the program goes on.
    // While errors are notices (a resident program's, whose message loop runs), the box is a
    // notice (notice_box.h): it returns at once and holds no other work up; otherwise it is modal.
    void HandleException();
    void ShowException(const std::exception& error);
    void SetErrorsAsNotices(bool notices) { errorsAsNotices_ = notices; }

private:
    bool ProcessOneMessage(MSG& msg);

    std::string title_;
    bool terminated_ = false;
    bool errorsAsNotices_ = false;
};

extern TApplication Application;

// The default title for an executable file name (no directory), as described above. Exposed
// for tests.
std::string TitleFromExecutableName(std::wstring_view fileName);

}  // namespace plat
