#pragma once
// SendKeys: types a key string into the focused control of the foreground application.
// Windows only; call on the main thread.

#include "velorin/sendkey/typing_failure.h"
#include "velorin/sendkey/key_action.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velorin {

// Types `keys` (code page 932 bytes in the key-string notation, up to the first zero byte) the
// way TypingMethod() says.
// - Returns the typing failure (TTypingFailure), tfNone when every key was typed. On a failure
//   the rest of the string is not typed, and no box or error of the parse comes; telling the
//   person is the caller's.
// - An unclosed "{": the notice "不正な文字があります" (it holds nothing up), then a normal return.
// - A repeat count that is not an integer: plat::EConvertError "'<count>' は整数ではありません";
//   one above kMostRepeats: CountTooLargeMessage's. Raised after everything before it was typed.
// - `scanTarget`, with system input: what was in front when the scan began (found and stored here
//   when empty); the keys of the scan's later strings keep to it.
// - `parseEnd`, when given: how the parse ended (set before the conversion error is raised).
TTypingFailure SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget = nullptr,
                        TKeyParseEnd* parseEnd = nullptr);

// How an unclosed "{" is told, in place of the notice "不正な文字があります" (none: that notice).
// The resident window tells it with the other failed scans, one notice a kind.
void SetUnclosedBraceTeller(std::function<void()> tell);

// Each pause between key events, in microseconds: two per key, two per character message, so
// that the target takes each key while our keyboard state still fits it. Into an edit control
// the text takes their place for characters. It sleeps, so on Windows it lasts until the next
// timer tick at least (up to about 16 ms). Why 10 ms, and why round trips cannot replace it: see
// docs/behaviour.md, "Slow targets and the text watch".
inline constexpr int kKeyPauseMicroseconds = 10000;

}  // namespace velorin
