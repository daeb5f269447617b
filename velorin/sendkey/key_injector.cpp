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
        Post(target, kWmKeyDown, virtualKey, kKeyDownLParam);
        port_.ProcessMessages();  // even when the program ends here, the key goes up again
        port_.KeyPause();
        Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        port_.KeyPause();
        CatchUp(target);
        if (shift || ctrl) {
            if (ctrl) Post(target, kWmKeyUp, kVkControl, kKeyUpLParam);
            if (shift) Post(target, kWmKeyUp, kVkShift, kKeyUpLParam);
            SetModifierBytes(shift, ctrl, kKeyReleased);
        }
    }
}

void KeyInjector::PostChar(WindowHandle target, std::uint8_t character) {
    if (stopped_) return;
    Post(target, kWmChar, character, kCharLParam);
    port_.ProcessMessages();
    if (Stopped()) return;
    port_.KeyPause();
    port_.KeyPause();
    CatchUp(target);
}

std::uint8_t KeyInjector::CharToVirtualKey(std::uint8_t character, TModifiers& flags) {
    return VirtualKeyFromScanResult(port_.ScanCharacter(character), flags);
}

TKeyParseResult KeyInjector::SendKeys(std::string_view keys) {
    stopped_ = false;
    const WindowHandle target = FindFocusWindow();
    port_.SetActiveWindow(target);
    const std::string workingCopy(keys.substr(0, keys.find('\0')));

    const TKeyParseResult result = ParseKeyString(
        workingCopy, [this](std::uint8_t c, TModifiers& flags) { return CharToVirtualKey(c, flags); },
        [this, target](const TKeyAction& action) {
            if (action.Kind == TKeyActionKind::kaCharPair) {
                PostChar(target, action.FirstByte);
                PostChar(target, action.SecondByte);
            } else if (action.Kind == TKeyActionKind::kaChar) {
                PostChar(target, action.FirstByte);
            } else {
                PostKey(target, action.VirtualKey, action.RepeatCount, action.Shift, action.Ctrl, action.Alt);
            }
        });

    // A program that is ending reports nothing more about a string it stopped typing.
    if (!stopped_ && result.End == TKeyParseEnd::kpeUnclosedBrace) port_.ShowUnclosedBraceError();
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, false);
    return stopped_ ? TKeyParseResult{} : result;
}

}  // namespace velorin
