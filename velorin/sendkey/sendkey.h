#pragma once
// SendKeys: types a key string into the focused control of the foreground application.
// Windows only; call on the main thread.

#include "velorin/sendkey/typing_failure.h"
#include "velorin/sendkey/key_action.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// - `controls`, when given: each control keys went into, added as its first key went in (a Tab, an
//   Enter or a full box moves the keys on to the next), described as DescribeControl does.
// - `encoding`: what the bytes of `keys` are; a UTF-8 string's characters go to a Unicode window
//   as Unicode characters, and one a window cannot take types nothing (tfCharacterNotTaken).
TTypingFailure SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget = nullptr,
                        TKeyParseEnd* parseEnd = nullptr, std::vector<std::string>* controls = nullptr,
                        TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);

// A control for a person (UTF-8): its class, and where it is among the controls of that class in
// its window, counted in the window's order from 1: "Edit 2".
std::string DescribeControl(WindowHandle control);

// How an unclosed "{" is told, in place of the notice "不正な文字があります" (none: that notice).
// The resident window tells it with the other failed scans, one notice a kind.
void SetUnclosedBraceTeller(std::function<void()> tell);

// Each pause between key events into an edit control whose text does not show the key, in
// microseconds: two per key, so that the target takes it while our keyboard state still fits
// it. Where the text shows the characters it takes their place; a window that holds no text
// gets round trips and a shorter pause instead (InFlightLedger). Why 10 ms, and why round trips
// cannot replace it there: see docs/behaviour.md, "Slow targets and the text watch".
inline constexpr int kKeyPauseMicroseconds = 10000;
// Between two looks at a target's text, in microseconds.
inline constexpr int kDozeMicroseconds = 1000;

}  // namespace velorin
