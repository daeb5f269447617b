#include "velorin/sendkey/key_injector.h"

#include "platform/code_page_932.h"

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"

#include <algorithm>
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

// A refused message ends the string: nothing more goes to that target but the key-ups of the keys
// it has down (those of the key at hand, as its press goes on to its end), as far as it still
// takes them; the Shift and Control bytes go back to 0 as at any end of a string.
void KeyInjector::Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) {
    const std::size_t key = wParam & 0xFF;
    if (failure_ != TDeliveryFailure::dfNone && !(message == kWmKeyUp && keysDown_.test(key))) return;
    if (!port_.PostMessage(window, message, wParam, lParam)) {
        // A program that is ending reports nothing more about its string.
        if (!stopped_) failure_ = TDeliveryFailure::dfPostRefused;
        stopped_ = true;
        return;
    }
    if (message == kWmKeyDown) keysDown_.set(key);
    if (message == kWmKeyUp) keysDown_.reset(key);
    ++uncaught_;
}

// One round trip per message posted since the target last caught up, and two more: it keeps
// the target's queue short. A thread handles sent messages each time it asks for its next
// posted one, but that is no promise it has taken a key: Wine's notepad answers many round
// trips while it works through a single character.
void KeyInjector::CatchUp(WindowHandle target) {
    for (int i = uncaught_ + 2; i > 0; --i) {
        if (!port_.RoundTrip(target)) break;  // a hung target: the pauses are all it gets
    }
    uncaught_ = 0;
}

namespace {

// How long a target's text may go without taking another of the characters on their way before
// we take it that this target's text does not follow our characters (a character it refuses, a
// selection replaced by one as long) and fall back to the pauses for the rest of the string.
constexpr std::uint64_t kTextTimeoutMicroseconds = 500000;

// The longest wait for a text however it changes meanwhile.
constexpr std::uint64_t kLongestTextWaitMicroseconds = 5000000;

// How long the text is watched for the effect of a key it does not count, and for all such keys
// of one string: most keys change nothing (arrows, Ctrl+A, keys no layout has), and a block of
// random bytes holds hundreds of them.
constexpr std::uint64_t kKeyEffectMicroseconds = 100000;
constexpr std::uint64_t kKeyEffectsPerStringMicroseconds = 300000;

// Characters posted to an edit control before we wait for all of them to be in: enough to keep
// the target busy, few enough that its queue stays short.
constexpr int kMostCharactersOnTheirWay = 64;

// Messages posted to a target that gives no sign before it gets round trips to catch up.
constexpr int kMostMessagesUncaught = 32;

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

// Waits until the target has taken everything posted so far: before the keyboard state changes
// (the target reads the Shift byte when it takes a key, not when the key is posted), before a
// character message follows a key, and at the end of the string. Keys that share one keyboard
// state need no wait between them: the target takes them in order. Into an edit control the
// sign is the text itself; everywhere else, the pauses.
void KeyInjector::Settle(WindowHandle target) {
    if (!onItsWay_) return;
    const bool textSettled = textTracked_ && textShowsAll_ && textKnown_ && WaitForText(target, 0);
    if (!textSettled) {
        port_.KeyPause();
        port_.KeyPause();
        CatchUp(target);
        textKnown_ = AwaitKeyEffect(target);
    }
    onItsWay_ = false;
    keyOnItsWay_ = false;
    textShowsAll_ = true;
    charactersOnTheirWay_ = 0;
}

// After keys the text does not count (Enter, Tab, Ctrl+V) the pauses are no promise either, and
// a length read while such a key is still on its way makes the next wait end too early: the
// Enter that ends one scan would stand in for the first character of the next. So while the
// text stays as long as it was before them, it is watched a while longer for their effect.
// Keys that change nothing (arrows, Tab into a dialog) cost that while, up to a limit a string.
bool KeyInjector::AwaitKeyEffect(WindowHandle target) {
    if (!effectAwaited_) return false;
    effectAwaited_ = false;
    if (!textTracked_) return false;  // a text that proved no proof is not waited on
    const std::uint64_t start = port_.Microseconds();
    const std::uint64_t longest = std::min(kKeyEffectMicroseconds, effectWaitLeft_);
    std::int64_t length = lengthBeforeKeys_;
    bool changed = false;
    while (!changed && port_.Microseconds() - start < longest && port_.TextLength(target, length)) {
        changed = length != lengthBeforeKeys_;
        if (!changed) port_.Doze();
    }
    effectWaitLeft_ -= std::min(effectWaitLeft_, port_.Microseconds() - start);
    if (!changed) return false;
    // One key at a time goes out unwatched, and its effect comes at once: the text is whole.
    textBase_ = length;
    return true;
}

// Before a key whose effect the text does not count, with nothing else on its way: the length
// it is to change.
void KeyInjector::NoteLengthBeforeKey(WindowHandle target) {
    if (!textTracked_) return;
    if (!textKnown_) {
        textTracked_ = port_.TextLength(target, textBase_);
        if (!textTracked_) return;
    }
    effectAwaited_ = true;
    lengthBeforeKeys_ = textBase_;
}

// Before a character the text will show: true when the text can be watched for it. The length
// is read while nothing else is on its way; when some text may be selected, the first character
// after that is waited for alone: it replaces the selection, and the text does not grow by one.
bool KeyInjector::WatchText(WindowHandle target) {
    if (!textTracked_) return false;
    if (!textShowsAll_) Settle(target);
    if (!textKnown_ && textTracked_) {
        textTracked_ = port_.TextLength(target, textBase_);
        textKnown_ = textTracked_;
        selectionMayGo_ = textTracked_ && !port_.NothingSelected(target, textBase_);
        waitForNext_ = selectionMayGo_;
    }
    return textTracked_;
}

// Notes what was just posted: `characters` the text will show (0 for anything it does not), and
// whether a key went out.
void KeyInjector::Posted(WindowHandle target, int characters, bool key) {
    onItsWay_ = true;
    keyOnItsWay_ = keyOnItsWay_ || key;
    if (characters == 0) {
        textShowsAll_ = false;
        textKnown_ = false;
        // No sign from the target will come: round trips keep its queue short.
        if (uncaught_ >= kMostMessagesUncaught) CatchUp(target);
        return;
    }
    charactersOnTheirWay_ += characters;
    if (waitForNext_) {
        waitForNext_ = false;
        aloneOnItsWay_ = true;
        Settle(target);
        aloneOnItsWay_ = false;
    } else if (charactersOnTheirWay_ >= kMostCharactersOnTheirWay && !WaitForText(target, kMostCharactersOnTheirWay / 2)) {
        Settle(target);  // with the pauses
    }
}

// Waits until at most `mayStillCome` of the units on their way are not yet in the text.
//
// A length is proof only while it can be true. Longer than the text with everything on its way
// in, it is not: Windows documents that a length may be answered larger than the text (asked
// across ANSI and Unicode), and someone else may be typing. Shorter than before our characters,
// it is proof only of a replaced selection, where one may have been and now none is. Otherwise
// the text is not watched for the rest of the string, and no wait ends on it: the pauses.
//
// A length that counts more than we do (twice, say) can read whole while half the characters
// are still on their way. Until a character waited for alone has grown the text by just what we
// count, a text that reads whole is looked at once more after a while: by then one that
// overstates has gone on past it.
bool KeyInjector::WaitForText(WindowHandle target, int mayStillCome) {
    const std::uint64_t start = port_.Microseconds();
    std::uint64_t lastProgress = start;
    const std::int64_t whole = textBase_ + charactersOnTheirWay_;  // the text with everything in
    std::int64_t length = textBase_;
    std::int64_t seen = length;
    bool in = false;        // at most `mayStillCome` left
    bool replaced = false;  // a selection was replaced: everything is in
    bool lookedAgain = false;  // the text read whole, and is looked at once more
    for (bool first = true; port_.Microseconds() - start < kLongestTextWaitMicroseconds; first = false) {
        // Every look is a message the target handles between its keys: it is left to work a
        // while before the next, so that a character it refuses costs no spinning.
        if (!first) port_.Doze();
        if (!port_.TextLength(target, length) || length > whole) break;
        if (length < textBase_) {
            replaced = selectionMayGo_ && port_.NothingSelected(target, length);
            break;
        }
        if (whole - length <= mayStillCome) {
            in = mayStillCome > 0 || unitsProven_ || lookedAgain;
            if (in) break;
            lookedAgain = true;
            continue;
        }
        // A text that keeps changing without ever holding our characters (another hand at work
        // in it) is not followed for ever either: the loop's bound.
        const std::uint64_t now = port_.Microseconds();
        if (length != seen) {
            seen = length;
            lastProgress = now;
        } else if (now - lastProgress >= kTextTimeoutMicroseconds) {
            break;
        }
    }
    if (!in && !replaced) {
        textTracked_ = false;  // the pauses from here on
        unitsProven_ = false;  // and its units are to be proven again
        return false;
    }
    selectionMayGo_ = false;
    if (in && aloneOnItsWay_ && length == whole) unitsProven_ = true;
    charactersOnTheirWay_ = replaced ? 0 : static_cast<int>(whole - length);
    textBase_ = length;
    if (charactersOnTheirWay_ == 0) uncaught_ = 0;
    return true;
}

// A key pressed with Shift or Control, or any key into a target whose text we cannot watch.
// Nothing else is on its way when the keyboard state changes, and the target has taken the key
// before it changes back.
void KeyInjector::PostModifiedKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl) {
    Settle(target);
    if (shift) Post(target, kWmKeyDown, kVkShift, kKeyDownLParam);
    if (ctrl) Post(target, kWmKeyDown, kVkControl, kKeyDownLParam);
    SetModifierBytes(shift, ctrl, kKeyHeld);
    const bool watched = TypesACharacter(virtualKey) && !ctrl && WatchText(target);
    if (!watched) NoteLengthBeforeKey(target);
    Post(target, kWmKeyDown, virtualKey, kKeyDownLParam);
    port_.ProcessMessages();  // even when the program ends here, the key goes up again
    if (watched) {
        Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        waitForNext_ = true;
        Posted(target, 1, true);  // waits until the character is in
        Settle(target);           // or, when it never came, pauses
    } else {
        port_.KeyPause();
        Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
        port_.KeyPause();
        CatchUp(target);
        // Ctrl+V, Shift+Home: what the text holds now is known only when it changed.
        textKnown_ = AwaitKeyEffect(target);
    }
    if (ctrl) Post(target, kWmKeyUp, kVkControl, kKeyUpLParam);
    if (shift) Post(target, kWmKeyUp, kVkShift, kKeyUpLParam);
    SetModifierBytes(shift, ctrl, kKeyReleased);
}

// Changes the held Shift and Control bytes, once everything posted under the old ones is in.
void KeyInjector::HoldModifiers(WindowHandle target, bool shift, bool ctrl) {
    if (shiftHeld_ == shift && ctrlHeld_ == ctrl) return;
    Settle(target);
    KeyboardState state{};
    port_.GetKeyboardState(state);
    state[kVkShift] = shift ? kKeyHeld : kKeyReleased;
    state[kVkControl] = ctrl ? kKeyHeld : kKeyReleased;
    port_.SetKeyboardState(state);
    shiftHeld_ = shift;
    ctrlHeld_ = ctrl;
}

// A key pressed with Shift or Control while they stay held: the same messages, and no wait
// before the next key that wants the same ones.
void KeyInjector::PostHeldKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl) {
    const bool change = shiftHeld_ != shift || ctrlHeld_ != ctrl;
    if (change) Settle(target);
    if (shift) Post(target, kWmKeyDown, kVkShift, kKeyDownLParam);
    if (ctrl) Post(target, kWmKeyDown, kVkControl, kKeyDownLParam);
    if (change) HoldModifiers(target, shift, ctrl);
    PressInTurn(target, virtualKey, shift, ctrl);
}

// A key pressed and released behind whatever is on its way, the keyboard state left as it is;
// then the key-ups of the modifiers pressed with it.
void KeyInjector::PressInTurn(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl) {
    const bool watched = TypesACharacter(virtualKey) && !ctrl && WatchText(target);
    if (!watched && textTracked_) {
        Settle(target);  // the text must not count its effect
        NoteLengthBeforeKey(target);
    }
    Post(target, kWmKeyDown, virtualKey, kKeyDownLParam);
    port_.ProcessMessages();  // even when the program ends here, the key goes up again
    Post(target, kWmKeyUp, virtualKey, kKeyUpLParam);
    if (ctrl) Post(target, kWmKeyUp, kVkControl, kKeyUpLParam);
    if (shift) Post(target, kWmKeyUp, kVkShift, kKeyUpLParam);
    Posted(target, watched ? 1 : 0, true);
}

void KeyInjector::PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift,
                          bool ctrl, bool alt) {
    for (std::int32_t i = 0; i < repeatCount && !stopped_; ++i) {
        // Stays attached until the end of the string, so the target's thread keeps seeing our
        // keyboard state. Held modifiers attach once a string: under Wine attaching again takes
        // the keyboard state back to the keyboard's own, and Shift would let go in mid-run.
        if (!holdModifiers_ || !attached_) port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, true);
        attached_ = true;
        port_.ProcessMessages();
        if (Stopped()) return;
        if (holdModifiers_ && (alt || !(shift || ctrl))) HoldModifiers(target, false, false);
        if (alt) {
            Post(target, kWmSysKeyDown, virtualKey, kSysKeyDownLParam);
            Posted(target, 0, true);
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

void KeyInjector::PostChar(WindowHandle target, std::uint8_t character) {
    if (keyOnItsWay_) Settle(target);
    HoldModifiers(target, false, false);
    if (PostCharMessage(target, character)) Posted(target, 0, false);
}

// False when the program is ending.
bool KeyInjector::PostCharMessage(WindowHandle target, std::uint8_t character) {
    if (stopped_) return false;
    Post(target, kWmChar, character, kCharLParam);
    port_.ProcessMessages();
    return !Stopped();
}

// One character as its byte or its two bytes. Into an edit control it counts once the whole
// character has gone out (a lead byte alone changes nothing in a text), and in the units of the
// target's length: into an ANSI window a double-byte character is two bytes, into a Unicode
// window (the system joins the two posted bytes into one character) one UTF-16 unit. Counted
// short, the text would seem to be in while a key after it is still on its way; counted long, it
// keeps us waiting until the wait gives up and the pauses take over: slow, never wrong.
void KeyInjector::PostCharacter(WindowHandle target, const TKeyAction& action) {
    const bool pair = action.Kind == TKeyActionKind::kaCharPair;
    if (stopped_) return;
    if (keyOnItsWay_) Settle(target);
    HoldModifiers(target, false, false);
    if (!WatchText(target)) {
        PostChar(target, action.FirstByte);
        if (pair) PostChar(target, action.SecondByte);
        return;
    }
    const bool lead = plat::IsLeadByte932(action.FirstByte);
    const bool unicode = textUnit_ == TTextUnit::tuUtf16;
    // An ANSI control keeps any second byte; a Unicode window gets one character of a pair only
    // when code page 932 makes one of it.
    const bool secondIsText = !lead     ? IsTextByte(action.SecondByte)
                              : unicode ? plat::IsTrailByte932(action.SecondByte)
                                        : action.SecondByte >= 0x40;
    if (!pair || secondIsText) {
        if (!PostCharMessage(target, action.FirstByte)) return;
        if (pair && !PostCharMessage(target, action.SecondByte)) return;
        Posted(target, !pair || (lead && unicode) ? 1 : 2, false);
        return;
    }
    // A half-width katakana takes whatever byte follows it, a line end too, which a text makes
    // two bytes of, or none; a lead byte may come without its second. What the text makes of
    // those is watched for on its own, as for a key.
    if (!lead) {
        if (!PostCharMessage(target, action.FirstByte)) return;
        Posted(target, 1, false);
    }
    Settle(target);
    NoteLengthBeforeKey(target);
    if (lead && !PostCharMessage(target, action.FirstByte)) return;
    if (PostCharMessage(target, action.SecondByte)) Posted(target, 0, false);
}

std::uint8_t KeyInjector::CharToVirtualKey(std::uint8_t character, TModifiers& flags) {
    return VirtualKeyFromScanResult(port_.ScanCharacter(character), flags);
}

TKeyParseResult KeyInjector::SendKeys(std::string_view keys) {
    stopped_ = false;
    failure_ = TDeliveryFailure::dfNone;
    keysDown_.reset();
    uncaught_ = 0;
    onItsWay_ = keyOnItsWay_ = false;
    textTracked_ = true;  // until the target shows otherwise
    textShowsAll_ = true;
    textKnown_ = false;
    effectAwaited_ = false;
    charactersOnTheirWay_ = 0;
    waitForNext_ = selectionMayGo_ = aloneOnItsWay_ = false;
    shiftHeld_ = ctrlHeld_ = false;
    attached_ = false;
    effectWaitLeft_ = kKeyEffectsPerStringMicroseconds;
    const WindowHandle target = FindFocusWindow();
    port_.SetActiveWindow(target);
    textUnit_ = port_.TextUnit(target);
    if (target != unitsTarget_) unitsProven_ = false;
    unitsTarget_ = target;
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

    // Everything typed is in before the string counts as typed (and before the next one may
    // change the keyboard state).
    if (!stopped_) Settle(target);
    // Nothing stays held after the string, whether it ended, the target refused it or the
    // program is ending.
    if (shiftHeld_ || ctrlHeld_) {
        onItsWay_ = false;  // a string that stopped waits for nothing
        HoldModifiers(target, false, false);
    }
    // A program that is ending reports nothing more about a string it stopped typing; a refused
    // string is reported once, as a refusal, by the caller.
    if (!stopped_ && result.End == TKeyParseEnd::kpeUnclosedBrace) port_.ShowUnclosedBraceError();
    port_.AttachThreadInput(ownThreadId_, foregroundThreadId_, false);
    return stopped_ ? TKeyParseResult{} : result;
}

}  // namespace velorin
