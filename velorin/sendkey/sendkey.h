#pragma once
// SendKeys: types a key string into the focused control of the foreground application.
// Windows only; call on the main thread.

#include <string_view>

namespace velorin {

// `keys` is ANSI (code page 932) bytes in the key-string notation; it ends at its first zero
// byte. An unclosed "{" shows the error box "不正な文字があります" and returns normally; a
// repeat count that is not an integer raises plat::EConvertError "'<count>' は整数ではありません"
// after everything before it has been typed.
void SendKeys(std::string_view keys);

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
