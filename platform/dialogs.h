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
//   - owner: the active window when that is one of this thread's, else none (the box then
//     disables this thread's windows alone); never another program's window, which the active
//     one is while keys are typed into it (the input attached): the box would disable it, and
//     under Wine, once answered, did not return until later messages came;
//   - once answered, the window that was in front when it came gets the foreground back and its
//     program up to 2,000 ms to give the focus back to the control that had it, so a scan waiting
//     behind the box is typed there (under Wine a box owned by none left the foreground to the
//     shell's tray now and then: docs/reentrancy.md).
int ShowModalBox(const std::wstring& text, const std::wstring& caption, unsigned style);

// The caption MessageDlg gives a box of this type. Exposed for tests.
std::string_view MessageDlgCaption(TMsgDlgType type);
// The Win32 icon style (MB_ICONERROR, ...) of a box of this type, which also names its sound.
unsigned IconStyle(TMsgDlgType type);

}  // namespace plat
