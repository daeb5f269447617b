#include "velorin/sendkey/key_injector.h"

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"

#include <string>

namespace velorin {

WindowHandle KeyInjector::FindFocusWindow() {
    ownThreadId_ = port_.CurrentThreadId();
    foregroundThreadId_ = port_.WindowThreadId(port_.ForegroundWindow());
    if (foregroundThreadId_ == ownThreadId_) return port_.Focus();
    // The focus of another thread is only visible while its input is attached to ours.
    port_.AttachThreadInput(foregroundThreadId_, ownThreadId_, true);
    const WindowHandle focus = port_.Focus();
    port_.AttachThreadInput(foregroundThreadId_, ownThreadId_, false);
    return focus;
}

void KeyInjector::SetModifierBytes(bool shift, bool ctrl, std::uint8_t value) {
    KeyboardState state{};
    port_.GetKeyboardState(state);
    if (shift) state[kVkShift] = value;
    if (ctrl) state[kVkControl] = value;
    port_.SetKeyboardState(state);
}

void KeyInjector::PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift,
                          bool ctrl, bool alt) {
    for (std::int32_t i = 0; i < repeatCount; ++i) {
        // Stays attached until the end of the string, so the target's thread keeps seeing our
        // keyboard state.
        port_.AttachThreadInput(foregroundThreadId_, ownThreadId_, true);
        port_.ProcessMessages();
        if (alt) {
            port_.PostMessage(target, kWmSysKeyDown, virtualKey, kSysKeyDownLParam);
            continue;
        }
        if (shift || ctrl) {
            if (shift) port_.PostMessage(target, kWmKeyDown, kVkShift, kKeyDownLParam);
            if (ctrl) port_.PostMessage(target, kWmKeyDown, kVkControl, kKeyDownLParam);
            SetModifierBytes(shift, ctrl, kKeyHeld);
        }
        port_.PostMessage(target, kWmKeyDown, virtualKey, kKeyDownLParam);
        port_.ProcessMessages();
        port_.KeyPause();
        port_.PostMessage(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        port_.KeyPause();
        if (shift || ctrl) {
            if (ctrl) port_.PostMessage(target, kWmKeyUp, kVkControl, kKeyUpLParam);
            if (shift) port_.PostMessage(target, kWmKeyUp, kVkShift, kKeyUpLParam);
            SetModifierBytes(shift, ctrl, kKeyReleased);
        }
    }
}

void KeyInjector::PostChar(WindowHandle target, std::uint8_t character) {
    port_.PostMessage(target, kWmChar, character, kCharLParam);
    port_.ProcessMessages();
    port_.KeyPause();
    port_.KeyPause();
}

std::uint8_t KeyInjector::CharToVirtualKey(std::uint8_t character, TModifiers& flags) {
    return VirtualKeyFromScanResult(port_.ScanCharacter(character), flags);
}

TKeyParseResult KeyInjector::SendKeys(std::string_view keys) {
    const WindowHandle target = FindFocusWindow();
    port_.SetActiveWindow(target);
    const std::string workingCopy(keys.substr(0, keys.find('\0')));

    const TKeyParseResult result = ParseKeyString(
        workingCopy, [this](std::uint8_t c, TModifiers& flags) { return CharToVirtualKey(c, flags); },
        [this, target](const TKeyAction& action) {
            if (action.Kind == TKeyActionKind::kaCharPair) {
                PostChar(target, action.FirstByte);
                PostChar(target, action.SecondByte);
            } else {
                PostKey(target, action.VirtualKey, action.RepeatCount, action.Shift, action.Ctrl, action.Alt);
            }
        });

    if (result.End == TKeyParseEnd::kpeUnclosedBrace) port_.ShowUnclosedBraceError();
    port_.AttachThreadInput(foregroundThreadId_, ownThreadId_, false);
    return result;
}

}  // namespace velorin
