#pragma once
// Modal message boxes of the platform: MessageDlg (typed, with a caption per type),
// ShowMessage (plain, captioned with the application title), and ShowModalBox beneath the first.
// Texts are UTF-8, except ShowModalBox's.

#include <string>
#include <string_view>

namespace plat {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button sets as a bit mask.
enum TMsgDlgButton : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };

// Shows the box and waits until it is closed; returns the Win32 id of the button pressed
// (IDOK, IDYES, ...). The help context is accepted for form's sake: there is no help file.
int MessageDlg(std::string_view message, TMsgDlgType type, unsigned buttons, int helpContext);

// A modal box centred on the screen, one OK button, no icon, captioned with the application
// title.
void ShowMessage(std::string_view message);

// A modal box of this program with the Win32 `style` (MB_TASKMODAL is added), answered before
// it returns; MessageDlg and the default error display show theirs with it.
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
int ShowModalBox(const std::wstring& text, const std::wstring& caption, unsigned style);

// The caption MessageDlg gives a box of this type. Exposed for tests.
std::string_view MessageDlgCaption(TMsgDlgType type);
// The Win32 icon style (MB_ICONERROR, ...) of a box of this type, which also names its sound.
unsigned IconStyle(TMsgDlgType type);

}  // namespace plat
