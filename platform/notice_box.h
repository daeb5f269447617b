#pragma once
// A notice: a message box that holds nobody up and takes no keys.
// - ShowNotice returns at once; the box stays until its OK or its close box is clicked.
// - It is shown above every window, a topmost full-screen program's too: Windows brings no
//   window of a program in the background to the front (the foreground lock), so a box that is
//   not topmost may sit unseen behind the program the person works in.
// - It is never activated, not even by a click: the program in front keeps the keyboard, and
//   keys typed into it meanwhile go on reaching it. It is answered with the mouse (or a touch).
// - A dialog of class "#32770" with its text in the static item 0xFFFF and an OK button IDOK,
//   as a message box; posting it WM_COMMAND IDOK answers it.
// - Several may be up at once, each a little below and to the right of the one before.
// Needs the thread's message loop, as every window does. Texts are UTF-8.

#include "platform/dialogs.h"

#include <windows.h>

#include <string_view>

namespace plat {

// Shows the notice with `type`'s icon and sound; returns its window.
HWND ShowNotice(std::string_view message, std::string_view caption, TMsgDlgType type);

// How many notices of this thread are up.
int NoticesShown();

}  // namespace plat
