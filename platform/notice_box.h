#pragma once
// A notice: a message box that holds nobody up and takes no keys. Promises:
//   - ShowNotice returns at once; the box stays until its OK or its close box is clicked;
//   - topmost, above a topmost full-screen program too (the foreground lock would leave a box
//     that is not topmost behind the program in front: docs/behaviour.md, "Boxes that hold
//     nothing up");
//   - never activated, not even by a click: the program in front keeps the keyboard and the keys
//     typed meanwhile; answered with the mouse (or a touch);
//   - a dialog of class "#32770", its text in the static item 0xFFFF, an OK button IDOK, as a
//     message box: posting it WM_COMMAND IDOK answers it;
//   - several may be up at once, each a little below and to the right of the one before; at
//     most kMostNotices: the next one closes the oldest first, so a window is always there to
//     tell the newest and the process never runs out of windows for them;
//   - UpdateNotice gives one that is up a new text in place (sized anew, where it stands).
// Needs the thread's message loop. Texts are UTF-8.

#include "platform/dialogs.h"

#include <windows.h>

#include <string_view>

namespace plat {

// Shows the notice with `type`'s icon and sound; returns its window.
HWND ShowNotice(std::string_view message, std::string_view caption, TMsgDlgType type);

// A notice's text replaced, with its sound again; false when `box` is no notice up any more.
bool UpdateNotice(HWND box, std::string_view message);

// Whether `box` is a notice that is still up.
bool NoticeUp(HWND box);

inline constexpr int kMostNotices = 16;
// Another bound than kMostNotices (a test's smaller one: each window gone costs time under Wine).
void SetMostNotices(int most);

// How many notices of this thread are up.
int NoticesShown();

}  // namespace plat
