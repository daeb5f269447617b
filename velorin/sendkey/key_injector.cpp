#include "velorin/sendkey/key_injector.h"

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"

#include <string>

namespace velorin {

WindowHandle KeyInjector::FindFocusWindow() {
    ownThreadId_ = port_.CurrentThreadId();
    foregroundThreadId_ = port_.WindowThreadId(port_.ForegroundWindow());
    if (foregroundThreadId_ == ownThreadId_) return port_.Focus();
    // The focus of another thread is only visible while the two inputs are shared. Our thread
    // is the one attached (and later detached): detaching gives the detached thread a fresh
    // input, and under Wine the foreground stays with the old one, so detaching the foreground
    // thread instead left the desktop with no foreground window after the first string.
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, true);
    const WindowHandle focus = port_.Focus();
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, false);
    return focus;
}

void KeyInjector::SetModifierBytes(bool shift, bool ctrl, std::uint8_t value) {
    KeyboardState state{};
    port_.GetKeyboardState(state);
    if (shift) state[kVkShift] = value;
    if (ctrl) state[kVkControl] = value;
    port_.SetKeyboardState(state);
}

bool KeyInjector::Stopped() {
    if (!stopped_ && port_.Cancelled()) stopped_ = true;
    return stopped_;
}

void KeyInjector::Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) {
    port_.PostMessage(window, message, wParam, lParam);
    ++uncaught_;
    textKnown_ = false;
}

// The pauses are no promise that the target has taken a key: a busy target (one that is still
// drawing the line the last Enter began) takes it later, reads the keyboard state as it is by
// then, and types "u" for "U" or "J" for "j"; and the character it makes of a key then comes
// after characters posted meanwhile. So after each key, while its keyboard state still holds,
// wait until the target has taken every message posted so far and the character made of the
// key: one round trip per message, and two more.
void KeyInjector::CatchUp(WindowHandle target) {
    for (int i = uncaught_ + 2; i > 0; --i) {
        if (!port_.RoundTrip(target)) break;  // a hung target: the pauses are all it gets
    }
    uncaught_ = 0;
}

void KeyInjector::PauseAndCatchUp(WindowHandle target) {
    port_.KeyPause();
    port_.KeyPause();
    CatchUp(target);
}

namespace {

// How long a character may take to show in the target's text before we take it that this
// target's text does not follow our characters (a character it refuses, a selection replaced by
// one as long) and fall back to the pauses for the rest of the string.
constexpr std::uint64_t kTextTimeoutMicroseconds = 500000;

// The keys that type one character into a text and do nothing else: letters, digits, the space
// bar and the punctuation keys (as the layout maps characters to keys).
bool TypesACharacter(std::uint16_t virtualKey) {
    return virtualKey == 0x20 || (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z') ||
           (virtualKey >= 0xBA && virtualKey <= 0xC0) || (virtualKey >= 0xDB && virtualKey <= 0xDF) ||
           virtualKey == 0xE2;
}

}  // namespace

// Into an edit control the pauses give way to a sign from the target itself: once the
// character is in its text, it has taken the key with the Shift we held for it, and everything
// posted before. Round trips cannot give that sign: Wine's notepad answers many of them while it
// works through a single character. The length is read before the character goes out and
// watched until it changes.
bool KeyInjector::NoteText(WindowHandle target) {
    // After a character we waited for, its length is already known.
    if (textTracked_ && !textKnown_) textTracked_ = port_.TextLength(target, textBefore_);
    textKnown_ = false;
    return textTracked_;
}

bool KeyInjector::WaitForText(WindowHandle target) {
    const std::uint64_t start = port_.Microseconds();
    std::int64_t length = textBefore_;
    while (port_.TextLength(target, length) && length == textBefore_ &&
           port_.Microseconds() - start < kTextTimeoutMicroseconds) {
    }
    if (length != textBefore_) {
        uncaught_ = 0;
        textBefore_ = length;
        textKnown_ = true;
        return true;
    }
    textTracked_ = false;  // the pauses from here on
    return false;
}

void KeyInjector::PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift,
                          bool ctrl, bool alt) {
    for (std::int32_t i = 0; i < repeatCount && !stopped_; ++i) {
        // Stays attached until the end of the string, so the target's thread keeps seeing our
        // keyboard state.
        port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, true);
        port_.ProcessMessages();
        if (Stopped()) return;
        if (alt) {
            Post(target, kWmSysKeyDown, virtualKey, kSysKeyDownLParam);
            continue;
        }
        if (shift || ctrl) {
            if (shift) Post(target, kWmKeyDown, kVkShift, kKeyDownLParam);
            if (ctrl) Post(target, kWmKeyDown, kVkControl, kKeyDownLParam);
            SetModifierBytes(shift, ctrl, kKeyHeld);
        }
        const bool tracked = TypesACharacter(virtualKey) && !ctrl && NoteText(target);
        Post(target, kWmKeyDown, virtualKey, kKeyDownLParam);
        port_.ProcessMessages();  // even when the program ends here, the key goes up again
        if (tracked) {
            Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
            if (!WaitForText(target)) PauseAndCatchUp(target);
        } else {
            port_.KeyPause();
            Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
            port_.KeyPause();
            CatchUp(target);
        }
        if (shift || ctrl) {
            if (ctrl) Post(target, kWmKeyUp, kVkControl, kKeyUpLParam);
            if (shift) Post(target, kWmKeyUp, kVkShift, kKeyUpLParam);
            SetModifierBytes(shift, ctrl, kKeyReleased);
        }
    }
}

void KeyInjector::PostChar(WindowHandle target, std::uint8_t character) {
    if (PostCharMessage(target, character)) PauseAndCatchUp(target);
}

// False when the program is ending.
bool KeyInjector::PostCharMessage(WindowHandle target, std::uint8_t character) {
    if (stopped_) return false;
    Post(target, kWmChar, character, kCharLParam);
    port_.ProcessMessages();
    return !Stopped();
}

// One character as its byte or its two bytes; into an edit control the wait comes once the
// whole character has gone out (a lead byte alone changes nothing in a text).
void KeyInjector::PostCharacter(WindowHandle target, const TKeyAction& action) {
    const bool pair = action.Kind == TKeyActionKind::kaCharPair;
    if (stopped_ || !NoteText(target)) {
        PostChar(target, action.FirstByte);
        if (pair) PostChar(target, action.SecondByte);
        return;
    }
    if (!PostCharMessage(target, action.FirstByte)) return;
    if (pair && !PostCharMessage(target, action.SecondByte)) return;
    if (!WaitForText(target)) PauseAndCatchUp(target);
}

std::uint8_t KeyInjector::CharToVirtualKey(std::uint8_t character, TModifiers& flags) {
    return VirtualKeyFromScanResult(port_.ScanCharacter(character), flags);
}

TKeyParseResult KeyInjector::SendKeys(std::string_view keys) {
    stopped_ = false;
    textTracked_ = true;  // until the target shows otherwise
    textKnown_ = false;
    const WindowHandle target = FindFocusWindow();
    port_.SetActiveWindow(target);
    const std::string workingCopy(keys.substr(0, keys.find('\0')));

    const TKeyParseResult result = ParseKeyString(
        workingCopy, [this](std::uint8_t c, TModifiers& flags) { return CharToVirtualKey(c, flags); },
        [this, target](const TKeyAction& action) {
            if (action.Kind == TKeyActionKind::kaKey) {
                PostKey(target, action.VirtualKey, action.RepeatCount, action.Shift, action.Ctrl, action.Alt);
            } else {
                PostCharacter(target, action);
            }
        });

    // A program that is ending reports nothing more about a string it stopped typing.
    if (!stopped_ && result.End == TKeyParseEnd::kpeUnclosedBrace) port_.ShowUnclosedBraceError();
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, false);
    return stopped_ ? TKeyParseResult{} : result;
}

}  // namespace velorin
