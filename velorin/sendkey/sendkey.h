#pragma once
// SendKeys: types a key string into the focused control of the foreground application.
// Windows only; call on the main thread.

#include "velorin/sendkey/typing_failure.h"
#include "velorin/sendkey/key_action.h"

#include <optional>
#include <string_view>

namespace velorin {

// `keys` is ANSI (code page 932) bytes in the key-string notation; it ends at its first zero
// byte. An unclosed "{" shows the error box "不正な文字があります" (a notice: it holds nothing
// up) and returns normally; a repeat count that is not an integer raises plat::EConvertError
// "'<count>' は整数ではありません", one above kMostRepeats CountTooLargeMessage's error, after
// everything before it has been typed. Returns why the keys could not all be delivered (nothing
// in front to type into, a window of ours in front, the target refused them or, with system
// input, is no longer in front; the rest of the string is then not typed, and no box or error of
// the parse comes), tfNone when they were: telling the person is the caller's. `scanTarget`, with system input: what was in front when the scan
// began (found and stored here when empty), which the keys of the scan's later strings keep to.
// `parseEnd`, when given, is set to how the parse ended (before the conversion error is raised).
TTypingFailure SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget = nullptr,
                          TKeyParseEnd* parseEnd = nullptr);

// How long each pause between key events lasts, in microseconds: two per key, two per character
// message. The target takes each key while our keyboard state still holds its Shift and Control,
// and a character it translates from one key reaches its queue before the next key is posted.
// Wine's notepad needs 5 ms on an idle machine and keeps every character right at 10 ms with
// both cores busy. Round trips cannot replace the pause: notepad answers them many times over
// while it works through one character (bench/shift_probe.cpp). Into an edit control its text
// can, and there the characters go without pauses. The pause sleeps, so on Windows it lasts
// until the next timer tick at least (up to about 16 ms).
inline constexpr int kKeyPauseMicroseconds = 10000;

}  // namespace velorin
