#include "velorin/sendkey/key_injector.h"

#include "platform/code_page_932.h"
#include "platform/utf8.h"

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

bool TakesEveryCharacter(KeyInputPort& port, WindowHandle focus, std::string_view keys, TKeyTextEncoding encoding) {
    if (encoding != TKeyTextEncoding::keUtf8 || port.TakesUnicode(focus)) return true;
    bool takes = true;
    const CharToKeyFn anyKey = [](std::uint8_t, TModifiers&) -> std::uint8_t { return 0x41; };
    ParseKeyString(
        keys, anyKey,
        [&](const TKeyAction& action) {
            if (action.Kind == TKeyActionKind::kaUnicode &&
                (action.CodePoint == 0 || !port.AnsiOfCharacter(action.CodePoint))) {
                takes = false;
            }
        },
        encoding);
    return takes;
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
void KeyInjector::Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam,
                       bool unicode) {
    const std::size_t key = wParam & 0xFF;
    if (failure_ != TTypingFailure::tfNone && !(message == kWmKeyUp && keysDown_.test(key))) return;
    const bool posted = unicode ? port_.PostUnicodeMessage(window, message, wParam, lParam)
                                : port_.PostMessage(window, message, wParam, lParam);
    if (!posted) {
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

namespace {

// Keys a form may move the focus on: Tab, Enter, arrows, function keys, any with Ctrl or Alt.
bool MayMoveFocus(std::uint16_t virtualKey, bool ctrl, bool alt) { return ctrl || alt || !TypesACharacter(virtualKey); }

}  // namespace

void KeyInjector::PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift,
                          bool ctrl, bool alt) {
    for (std::int32_t i = 0; i < repeatCount && !stopped_; ++i) {
        if (following_ && !FocusKept()) return;
        // Stays attached until the end of the string, so the target's thread keeps seeing our
        // keyboard state. Held modifiers attach once a string: under Wine attaching again takes
        // the keyboard state back to the keyboard's own, and Shift would let go in mid-run.
        if (!holdModifiers_ || !attached_) port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, true);
        attached_ = true;
        ProcessOwnMessages();
        if (Stopped()) return;
        PressOnce(target, virtualKey, shift, ctrl, alt);
        if (following_ && MayMoveFocus(virtualKey, ctrl, alt)) {
            FollowFocus();
            target = target_;
        }
    }
}

void KeyInjector::PressOnce(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl, bool alt) {
    if (holdModifiers_ && (alt || !(shift || ctrl))) ChangeHeldModifiers(target, false, false);
    if (alt) {
        Post(target, kWmSysKeyDown, virtualKey, kSysKeyDownLParam);
        ledger_.PostedKey(target);
        return;
    }
    if (shift || ctrl) {
        if (holdModifiers_) {
            PostHeldKey(target, virtualKey, shift, ctrl);
        } else {
            PostModifiedKey(target, virtualKey, shift, ctrl);
        }
        return;
    }
    // A key the keyboard state does not change: it goes out behind the ones before it.
    PressInTurn(target, virtualKey, false, false);
}

// The focus is read once the target took the key: a Tab or an Enter handled by the form moved it
// to another field, which takes the keys from here on, its text watched afresh. A slow form moves
// it late: where it has not moved, the key's effect on the text is awaited as for any such key,
// and the focus read again.
void KeyInjector::FollowFocus() {
    if (stopped_) return;
    ledger_.SettleBeforeFocusLook(target_);
    WindowHandle focus = port_.ThreadFocus(foregroundThreadId_);
    if (focus == target_) {
        ledger_.AwaitKeyEffect(target_);
        focus = port_.ThreadFocus(foregroundThreadId_);
    }
    if (focus != target_) Retarget(focus);
}

// Only another control of the window the string began in takes the keys on; anywhere else (no
// focus, another window, a window of ours) nothing more is typed. A control that closed on the
// string's last key (a rename box ending on Enter) fails nothing: only a key still to come does.
void KeyInjector::Retarget(WindowHandle focus) {
    if (!focus || port_.WindowThreadId(focus) != foregroundThreadId_ || port_.TopLevelOf(focus) != window_ ||
        RefusedTarget(port_, focus) != TTypingFailure::tfNone) {
        focusGone_ = true;
        return;
    }
    target_ = focus;
    ledger_.Begin(focus);
    controls_.push_back(focus);
}

bool KeyInjector::FocusKept() {
    if (focusGone_ && !stopped_) {
        failure_ = TTypingFailure::tfTargetChanged;
        stopped_ = true;
    }
    return !stopped_;
}

// A field with a limit of its own that `units` more would overfill: once it took everything on
// its way, the form may have moved the focus on (a box of a postal code, on EN_CHANGE), and the
// character goes there. True when it is still full: the character goes to it all the same, as a
// keyboard's would, since a form may move on only when one does not fit (on EN_MAXTEXT).
bool KeyInjector::FieldFull(int units) {
    if (!ledger_.Limited() || !ledger_.WatchText(target_) || !ledger_.Overfills(units)) return false;
    ledger_.Settle(target_);
    const WindowHandle focus = port_.ThreadFocus(foregroundThreadId_);
    if (focus != target_) {
        Retarget(focus);
        return false;  // the next control: typed into as any, or the string fails on focusGone_
    }
    return ledger_.WatchText(target_) && ledger_.Overfills(units);
}

// A character that went to a full field: taken after all, or refused. Refused, it goes to where
// the focus then is; where the focus stayed, the string fails rather than lose it.
void KeyInjector::TypeRefusedElsewhere(const TKeyAction& action, WindowHandle field, std::int64_t lengthBefore) {
    const std::uint64_t start = port_.Microseconds();
    for (;;) {
        std::int64_t length = 0;
        if (port_.TextLength(field, length) && length > lengthBefore) return;
        const WindowHandle focus = port_.ThreadFocus(foregroundThreadId_);
        if (focus != field) {
            Retarget(focus);
            if (FocusKept()) TypeAction(action);
            return;
        }
        if (port_.Microseconds() - start >= kTextTimeoutMicroseconds) break;
        port_.Doze();
    }
    if (!stopped_) failure_ = TTypingFailure::tfCharacterRefused;
    stopped_ = true;
}

void KeyInjector::TypeAction(const TKeyAction& action) {
    if (target_ != told_) port_.TypingInto(told_ = target_);
    if (action.Kind == TKeyActionKind::kaKey) {
        PostKey(target_, action.VirtualKey, action.RepeatCount, action.Shift, action.Ctrl, action.Alt);
    } else if (action.Kind == TKeyActionKind::kaUnicode) {
        TypeUnicode(target_, action.CodePoint);
    } else {
        TypeCharacter(target_, action);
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

// One UTF-16 unit as a character message of a Unicode window. False when the program is ending.
bool KeyInjector::PostCharUnit(WindowHandle target, char16_t unit) {
    if (stopped_) return false;
    Post(target, kWmChar, unit, kCharLParam, true);
    ProcessOwnMessages();
    return !Stopped();
}

// One character of a UTF-8 string. A Unicode window gets its UTF-16 units (a surrogate pair
// beyond the BMP, high first), which its text counts as they are; an ANSI window its code page
// 932 bytes, as a character of a Shift-JIS string. A character an ANSI window cannot take never
// comes here: TakesEveryCharacter refused the string before its first key (or, where the focus
// moved on to such a window, the string stops there).
void KeyInjector::TypeUnicode(WindowHandle target, char32_t code) {
    if (code == 0 || stopped_) return;
    if (!port_.TakesUnicode(target)) {
        const std::optional<std::string> ansi = port_.AnsiOfCharacter(code);
        if (!ansi || ansi->empty()) {
            // The focus moved on to an ANSI control after the string was checked: stop rather
            // than drop the character.
            failure_ = TTypingFailure::tfCharacterNotTaken;
            stopped_ = true;
            return;
        }
        const auto first = static_cast<std::uint8_t>((*ansi)[0]);
        TypeCharacter(target, ansi->size() > 1 ? TKeyAction::CharPair(first, static_cast<std::uint8_t>((*ansi)[1]))
                                               : TKeyAction::Char(first));
        return;
    }
    ledger_.SettleKeyOnItsWay(target);
    ChangeHeldModifiers(target, false, false);
    const std::u16string units = plat::Utf16Of(code);
    // A C1 control character is no text the control counts.
    const bool counted = code >= 0xA0 && ledger_.WatchText(target) && ledger_.TextUnit() == TTextUnit::tuUtf16;
    if (!counted && ledger_.TextTracked()) {
        ledger_.Settle(target);
        ledger_.ExpectUncountedKey(target);
    }
    for (const char16_t unit : units) {
        if (!PostCharUnit(target, unit)) return;
    }
    if (counted) {
        ledger_.PostedCharacters(target, static_cast<int>(units.size()));
    } else {
        ledger_.PostedUncountedCharacters(target);
    }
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

TKeyParseResult KeyInjector::SendKeys(std::string_view keys, TKeyTextEncoding encoding) {
    stopped_ = false;
    failure_ = TTypingFailure::tfNone;
    keysDown_.reset();
    shiftHeld_ = ctrlHeld_ = false;
    modifiersHeld_ = false;
    attached_ = false;
    controls_.clear();
    focusGone_ = false;
    target_ = FindFocusWindow();
    failure_ = RefusedTarget(port_, target_);
    if (failure_ != TTypingFailure::tfNone) return TKeyParseResult{};
    if (!TakesEveryCharacter(port_, target_, keys, encoding)) {
        failure_ = TTypingFailure::tfCharacterNotTaken;
        return TKeyParseResult{};
    }
    port_.SetActiveWindow(target_);
    window_ = port_.TopLevelOf(target_);
    controls_.push_back(target_);
    told_ = 0;
    ledger_.Begin(target_);
    following_ = true;
    const std::string workingCopy(keys.substr(0, keys.find('\0')));

    const TKeyParseResult result = ParseKeyString(
        workingCopy, [this](std::uint8_t c, TModifiers& flags) { return CharToVirtualKey(c, flags); },
        [this](const TKeyAction& action) {
            if (!FocusKept()) return;
            const bool character = action.Kind != TKeyActionKind::kaKey ||
                                   (TypesACharacter(action.VirtualKey) && !action.Ctrl && !action.Alt);
            const bool pair = action.Kind == TKeyActionKind::kaCharPair;
            const bool unicode = action.Kind == TKeyActionKind::kaUnicode;
            const int units = unicode ? (action.CodePoint > 0xFFFF ? 2 : 1)
                              : pair && !(plat::IsLeadByte932(action.FirstByte) && ledger_.TextUnit() == TTextUnit::tuUtf16)
                                  ? 2
                                  : 1;
            const bool full = character && FieldFull(units);
            if (!FocusKept()) return;
            const WindowHandle field = target_;
            const std::int64_t lengthBefore = full ? ledger_.TextLength() : 0;
            TypeAction(action);
            if (full && !stopped_) TypeRefusedElsewhere(action, field, lengthBefore);
        },
        encoding);
    following_ = false;

    // Everything typed is in before the string counts as typed (and before the next one may
    // change the keyboard state).
    if (!stopped_) ledger_.Settle(target_);
    // Nothing stays held after the string, whether it ended, the target refused it or the
    // program is ending.
    if (shiftHeld_ || ctrlHeld_) {
        ledger_.Abandon();
        ChangeHeldModifiers(target_, false, false);
    }
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, false);
    // A program that is ending reports nothing more about a string it stopped typing; a refused
    // string is reported once, as a refusal, by the caller. The box comes once our input is our
    // own again: attached, it would count the target's window as ours to own and to disable.
    if (!stopped_ && result.End == TKeyParseEnd::kpeUnclosedBrace) port_.ShowUnclosedBraceError();
    return stopped_ ? TKeyParseResult{} : result;
}

}  // namespace velorin
