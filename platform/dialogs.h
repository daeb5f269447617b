#pragma once
// Modal message boxes of the platform: MessageDlg (typed, with a caption per type) and
// ShowMessage (plain, captioned with the application title). Texts are UTF-8.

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

// The caption MessageDlg gives a box of this type. Exposed for tests.
std::string_view MessageDlgCaption(TMsgDlgType type);

}  // namespace plat
