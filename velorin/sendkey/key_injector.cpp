#include "velorin/sendkey/key_injector.h"

#include "platform/code_page_932.h"

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"

#include <string>

namespace velorin {

TTypingFailure RefusedTarget(KeyInputPort& port, WindowHandle focus) {
    // Keys posted to no window land in our own queue and are lost; the desktop takes them as a
    // search among its icons.
    if (!focus) return TTypingFailure::tfNoTarget;
    switch (port.KindOfTarget(focus)) {
    case TTargetKind::tkApplication: return TTypingFailure::tfNone;
    case TTargetKind::tkDesktop: return TTypingFailure::tfNoTarget;
    case TTargetKind::tkOwnProgram: return TTypingFailure::tfOwnWindow;
    }
    return TTypingFailure::tfNone;
}

// The focus of another thread is read without attaching to it: an attachment for a look changes
// the input of both threads (under Wine, detaching even left the desktop with no foreground
// window), and the focus of a thread that has none (a window just activated, a locked desktop)
// is then simply none.
WindowHandle KeyInjector::FindFocusWindow() {
    ownThreadId_ = port_.CurrentThreadId();
    const WindowHandle foreground = port_.ForegroundWindow();
    foregroundThreadId_ = foreground ? port_.WindowThreadId(foreground) : 0;
    return foregroundThreadId_ ? port_.ThreadFocus(foregroundThreadId_) : 0;
}

void KeyInjector::SetModifierBytes(bool shift, bool ctrl, std::uint8_t value) {
    KeyboardState state{};
    port_.GetKeyboardState(state);
    if (shift) state[kVkShift] = value;
    if (ctrl) state[kVkControl] = value;
    port_.SetKeyboardState(state);
    NoteModifiersHeld(value != kKeyReleased && (shift || ctrl));
}

void KeyInjector::NoteModifiersHeld(bool held) {
    if (held == modifiersHeld_) return;
    modifiersHeld_ = held;
    port_.HoldOwnWork(held);
}

// Whatever the program does meanwhile (a box, a port's open that waits seconds, the person's own
// typing into the target) would run while the target's thread sees our Shift or Control held.
void KeyInjector::ProcessOwnMessages() {
    if (!modifiersHeld_) port_.ProcessMessages();
}

bool KeyInjector::Stopped() {
    if (!stopped_ && port_.Cancelled()) stopped_ = true;
    return stopped_;
}

// A refused message ends the string: nothing more goes to that target but the key-ups of the keys
// it has down (those of the key at hand, as its press goes on to its end), as far as it still
// takes them; the Shift and Control bytes go back to 0 as at any end of a string.
void KeyInjector::Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) {
    const std::size_t key = wParam & 0xFF;
    if (failure_ != TTypingFailure::tfNone && !(message == kWmKeyUp && keysDown_.test(key))) return;
    if (!port_.PostMessage(window, message, wParam, lParam)) {
        // A program that is ending reports nothing more about its string.
        if (!stopped_) failure_ = TTypingFailure::tfPostRefused;
        stopped_ = true;
        return;
    }
    if (message == kWmKeyDown) keysDown_.set(key);
    if (message == kWmKeyUp) keysDown_.reset(key);
    ledger_.MessagePosted();
}

namespace {

// The keys that type one character into a text and do nothing else: letters, digits, the space
// bar and the punctuation keys (as the layout maps characters to keys).
bool TypesACharacter(std::uint16_t virtualKey) {
    return virtualKey == 0x20 || (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z') ||
           (virtualKey >= 0xBA && virtualKey <= 0xC0) || (virtualKey >= 0xDB && virtualKey <= 0xDF) ||
           virtualKey == 0xE2;
}

// A character byte a text takes as one byte more. Control characters do as the control likes:
// a line end adds two bytes or none, a backspace takes some away.
bool IsTextByte(std::uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

}  // namespace

// A key pressed with Shift or Control, or any key into a target whose text we cannot watch.
// Nothing else is on its way when the keyboard state changes, and the target has taken the key
// before it changes back.
void KeyInjector::PostModifiedKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl) {
    ledger_.Settle(target);
    if (shift) Post(target, kWmKeyDown, kVkShift, kKeyDownLParam);
    if (ctrl) Post(target, kWmKeyDown, kVkControl, kKeyDownLParam);
    SetModifierBytes(shift, ctrl, kKeyHeld);
    const bool watched = TypesACharacter(virtualKey) && !ctrl && ledger_.WatchText(target);
    if (!watched) ledger_.ExpectUncountedKey(target);
    Post(target, kWmKeyDown, virtualKey, kKeyDownLParam);
    ProcessOwnMessages();  // even when the program ends here, the key goes up again
    if (watched) {
        Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        ledger_.PostedCharacterKeyAlone(target);  // waits until the character is in
        ledger_.Settle(target);                   // or, when it never came, pauses
    } else if (!port_.HoldsText(target)) {
        Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        ledger_.KeyTakenByRoundTrips(target);
    } else {
        port_.KeyPause();
        Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        port_.KeyPause();
        ledger_.KeyTakenByPauses(target);
    }
    if (ctrl) Post(target, kWmKeyUp, kVkControl, kKeyUpLParam);
    if (shift) Post(target, kWmKeyUp, kVkShift, kKeyUpLParam);
    SetModifierBytes(shift, ctrl, kKeyReleased);
}

// Changes the held Shift and Control bytes, once everything posted under the old ones is in.
void KeyInjector::ChangeHeldModifiers(WindowHandle target, bool shift, bool ctrl) {
    if (shiftHeld_ == shift && ctrlHeld_ == ctrl) return;
    ledger_.Settle(target);
    KeyboardState state{};
    port_.GetKeyboardState(state);
    state[kVkShift] = shift ? kKeyHeld : kKeyReleased;
    state[kVkControl] = ctrl ? kKeyHeld : kKeyReleased;
    port_.SetKeyboardState(state);
    shiftHeld_ = shift;
    ctrlHeld_ = ctrl;
    NoteModifiersHeld(shift || ctrl);
}

// A key pressed with Shift or Control while they stay held: the same messages, and no wait
// before the next key that wants the same ones.
void KeyInjector::PostHeldKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl) {
    const bool change = shiftHeld_ != shift || ctrlHeld_ != ctrl;
    if (change) ledger_.Settle(target);
    if (shift) Post(target, kWmKeyDown, kVkShift, kKeyDownLParam);
    if (ctrl) Post(target, kWmKeyDown, kVkControl, kKeyDownLParam);
    if (change) ChangeHeldModifiers(target, shift, ctrl);
    PressInTurn(target, virtualKey, shift, ctrl);
}

// A key pressed and released behind whatever is on its way, the keyboard state left as it is;
// then the key-ups of the modifiers pressed with it.
void KeyInjector::PressInTurn(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl) {
    const bool watched = TypesACharacter(virtualKey) && !ctrl && ledger_.WatchText(target);
    if (!watched && ledger_.TextTracked()) {
        ledger_.Settle(target);  // the text must not count its effect
        ledger_.ExpectUncountedKey(target);
    }
    Post(target, kWmKeyDown, virtualKey, kKeyDownLParam);
    ProcessOwnMessages();  // even when the program ends here, the key goes up again
    Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
    if (ctrl) Post(target, kWmKeyUp, kVkControl, kKeyUpLParam);
    if (shift) Post(target, kWmKeyUp, kVkShift, kKeyUpLParam);
    if (watched) {
        ledger_.PostedCharacterKey(target);
    } else {
        ledger_.PostedKey(target);
    }
}

void KeyInjector::PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift,
                          bool ctrl, bool alt) {
    for (std::int32_t i = 0; i < repeatCount && !stopped_; ++i) {
        // Stays attached until the end of the string, so the target's thread keeps seeing our
        // keyboard state. Held modifiers attach once a string: under Wine attaching again takes
        // the keyboard state back to the keyboard's own, and Shift would let go in mid-run.
        if (!holdModifiers_ || !attached_) port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, true);
        attached_ = true;
        ProcessOwnMessages();
        if (Stopped()) return;
        if (holdModifiers_ && (alt || !(shift || ctrl))) ChangeHeldModifiers(target, false, false);
        if (alt) {
            Post(target, kWmSysKeyDown, virtualKey, kSysKeyDownLParam);
            ledger_.PostedKey(target);
            continue;
        }
        if (shift || ctrl) {
            if (holdModifiers_) {
                PostHeldKey(target, virtualKey, shift, ctrl);
            } else {
                PostModifiedKey(target, virtualKey, shift, ctrl);
            }
            continue;
        }
        // A key the keyboard state does not change: it goes out behind the ones before it.
        PressInTurn(target, virtualKey, false, false);
    }
}

// A character message follows no key on its way: the character the target makes of a key joins
// its queue behind everything posted before the key was taken.
void KeyInjector::TypeUnwatchedByte(WindowHandle target, std::uint8_t byte) {
    ledger_.SettleKeyOnItsWay(target);
    ChangeHeldModifiers(target, false, false);
    if (PostCharByte(target, byte)) ledger_.PostedUncountedCharacters(target);
}

// The bare WM_CHAR, then our own messages. False when the program is ending.
bool KeyInjector::PostCharByte(WindowHandle target, std::uint8_t byte) {
    if (stopped_) return false;
    Post(target, kWmChar, byte, kCharLParam);
    ProcessOwnMessages();
    return !Stopped();
}

// One character as its byte or its two bytes. Into an edit control it counts once the whole
// character has gone out (a lead byte alone changes nothing in a text), and in the units of the
// target's length: into an ANSI window a double-byte character is two bytes, into a Unicode
// window (the system joins the two posted bytes into one character) one UTF-16 unit. Counted
// short, the text would seem to be in while a key after it is still on its way; counted long, it
// keeps us waiting until the wait gives up and the pauses take over: slow, never wrong.
void KeyInjector::TypeCharacter(WindowHandle target, const TKeyAction& action) {
    const bool pair = action.Kind == TKeyActionKind::kaCharPair;
    if (stopped_) return;
    ledger_.SettleKeyOnItsWay(target);
    ChangeHeldModifiers(target, false, false);
    if (!ledger_.WatchText(target)) {
        TypeUnwatchedByte(target, action.FirstByte);
        if (pair) TypeUnwatchedByte(target, action.SecondByte);
        return;
    }
    const bool lead = plat::IsLeadByte932(action.FirstByte);
    const bool unicode = ledger_.TextUnit() == TTextUnit::tuUtf16;
    // An ANSI control keeps any second byte; a Unicode window gets one character of a pair only
    // when code page 932 makes one of it.
    const bool secondIsText = !lead     ? IsTextByte(action.SecondByte)
                              : unicode ? plat::IsTrailByte932(action.SecondByte)
                                        : action.SecondByte >= 0x40;
    if (!pair || secondIsText) {
        if (!PostCharByte(target, action.FirstByte)) return;
        if (pair && !PostCharByte(target, action.SecondByte)) return;
        ledger_.PostedCharacters(target, !pair || (lead && unicode) ? 1 : 2);
        return;
    }
    // A half-width katakana takes whatever byte follows it, a line end too, which a text makes
    // two bytes of, or none; a lead byte may come without its second. What the text makes of
    // those is watched for on its own, as for a key.
    if (!lead) {
        if (!PostCharByte(target, action.FirstByte)) return;
        ledger_.PostedCharacters(target, 1);
    }
    ledger_.Settle(target);
    ledger_.ExpectUncountedKey(target);
    if (lead && !PostCharByte(target, action.FirstByte)) return;
    if (PostCharByte(target, action.SecondByte)) ledger_.PostedUncountedCharacters(target);
}

std::uint8_t KeyInjector::CharToVirtualKey(std::uint8_t character, TModifiers& flags) {
    return VirtualKeyFromScanResult(port_.ScanCharacter(character), flags);
}

TKeyParseResult KeyInjector::SendKeys(std::string_view keys) {
    stopped_ = false;
    failure_ = TTypingFailure::tfNone;
    keysDown_.reset();
    shiftHeld_ = ctrlHeld_ = false;
    modifiersHeld_ = false;
    attached_ = false;
    const WindowHandle target = FindFocusWindow();
    failure_ = RefusedTarget(port_, target);
    if (failure_ != TTypingFailure::tfNone) return TKeyParseResult{};
    port_.SetActiveWindow(target);
    ledger_.Begin(target);
    const std::string workingCopy(keys.substr(0, keys.find('\0')));

    const TKeyParseResult result = ParseKeyString(
        workingCopy, [this](std::uint8_t c, TModifiers& flags) { return CharToVirtualKey(c, flags); },
        [this, target](const TKeyAction& action) {
            if (action.Kind == TKeyActionKind::kaKey) {
                PostKey(target, action.VirtualKey, action.RepeatCount, action.Shift, action.Ctrl, action.Alt);
            } else {
                TypeCharacter(target, action);
            }
        });

    // Everything typed is in before the string counts as typed (and before the next one may
    // change the keyboard state).
    if (!stopped_) ledger_.Settle(target);
    // Nothing stays held after the string, whether it ended, the target refused it or the
    // program is ending.
    if (shiftHeld_ || ctrlHeld_) {
        ledger_.Abandon();
        ChangeHeldModifiers(target, false, false);
    }
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, false);
    // A program that is ending reports nothing more about a string it stopped typing; a refused
    // string is reported once, as a refusal, by the caller. The box comes once our input is our
    // own again: attached, it would count the target's window as ours to own and to disable.
    if (!stopped_ && result.End == TKeyParseEnd::kpeUnclosedBrace) port_.ShowUnclosedBraceError();
    return stopped_ ? TKeyParseResult{} : result;
}

}  // namespace velorin
