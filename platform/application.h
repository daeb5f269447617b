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
    bool Terminated() const { return terminated_; }

    // The default error display: a message box with the error's text, titled with the
    // application title, with the error icon. Call from a catch block; the program goes on.
    void HandleException();
    void ShowException(const std::exception& error);

private:
    bool ProcessOneMessage(MSG& msg);

    std::string title_;
    bool terminated_ = false;
};

extern TApplication Application;

// A modal box of this program (MB_TASKMODAL is added), answered before it returns.
// It is owned by the active window when that is one of this thread's, else by none (it then
// disables this thread's windows alone). While keys are typed into another program this thread's
// input is attached to that program's, and the active window is the other program's: a box owned
// by it would disable that window, and (measured under Wine) once answered it did not return
// until later messages came, holding up the scans behind it.
// A box owned by none leaves the foreground to whichever window the system activates when it
// goes (measured under Wine: now and then the shell's tray, where the next scan was then typed);
// the window that was in front when it came is given the foreground back, and its program the
// time to give the focus back to the control that had it (a scan waiting behind the box is typed
// into the focused control as soon as the box returns).
int ShowModalBox(const std::wstring& text, const std::wstring& caption, UINT style);

// The default title for an executable file name (no directory), as described above. Exposed
// for tests.
std::string TitleFromExecutableName(std::wstring_view fileName);

}  // namespace plat
