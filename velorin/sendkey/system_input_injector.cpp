#include "velorin/sendkey/system_input_injector.h"

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"

#include "platform/utf8.h"

#include <algorithm>

namespace velorin {
namespace {

constexpr bool IsPrintableAscii(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

TInputEventKind ReleaseOf(TInputEventKind press) {
    return press == TInputEventKind::ieUnicodeDown ? TInputEventKind::ieUnicodeUp : TInputEventKind::ieKeyUp;
}

bool IsPress(TInputEventKind kind) {
    return kind == TInputEventKind::ieKeyDown || kind == TInputEventKind::ieUnicodeDown;
}

// The releases of the keys that the first `inserted` events left down, last pressed first.
TInputEvents ReleasesOfHeldKeys(const TInputEvents& events, std::size_t inserted) {
    TInputEvents held;
    for (std::size_t i = 0; i < inserted && i < events.size(); ++i) {
        const TInputEvent& event = events[i];
        if (IsPress(event.Kind)) {
            held.push_back({ReleaseOf(event.Kind), event.Code});
        } else {
            std::erase(held, event);
        }
    }
    return {held.rbegin(), held.rend()};
}

}  // namespace

void AppendKeyPress(TInputEvents& events, std::uint16_t virtualKey, TModifiers modifiers) {
    const auto add = [&](TInputEventKind kind, std::uint16_t code) { events.push_back({kind, code}); };
    if (modifiers.Shift) add(TInputEventKind::ieKeyDown, kVkShift);
    if (modifiers.Ctrl) add(TInputEventKind::ieKeyDown, kVkControl);
    if (modifiers.Alt) add(TInputEventKind::ieKeyDown, kVkMenu);
    add(TInputEventKind::ieKeyDown, virtualKey);
    add(TInputEventKind::ieKeyUp, virtualKey);
    if (modifiers.Alt) add(TInputEventKind::ieKeyUp, kVkMenu);
    if (modifiers.Ctrl) add(TInputEventKind::ieKeyUp, kVkControl);
    if (modifiers.Shift) add(TInputEventKind::ieKeyUp, kVkShift);
}

void AppendUnicodeCharacters(TInputEvents& events, std::u16string_view units) {
    for (const char16_t unit : units) {
        events.push_back({TInputEventKind::ieUnicodeDown, static_cast<std::uint16_t>(unit)});
        events.push_back({TInputEventKind::ieUnicodeUp, static_cast<std::uint16_t>(unit)});
    }
}

TInputEvents SystemInputInjector::EventsOf(const TKeyAction& action, std::uint8_t character) {
    TInputEvents events;
    switch (action.Kind) {
    case TKeyActionKind::kaCharPair: {
        // A pair ending the string has a zero second byte, which is no part of the character.
        std::string bytes(1, static_cast<char>(action.FirstByte));
        if (action.SecondByte != 0) bytes += static_cast<char>(action.SecondByte);
        AppendUnicodeCharacters(events, input_.AnsiToUtf16(bytes));
        break;
    }
    case TKeyActionKind::kaChar:
        AppendUnicodeCharacters(events, input_.AnsiToUtf16(std::string(1, static_cast<char>(action.FirstByte))));
        break;
    case TKeyActionKind::kaUnicode:
        if (action.CodePoint != 0) AppendUnicodeCharacters(events, plat::Utf16Of(action.CodePoint));
        break;
    case TKeyActionKind::kaKey:
        if (IsPrintableAscii(character)) {
            AppendUnicodeCharacters(events, std::u16string(1, static_cast<char16_t>(character)));
        } else {
            AppendKeyPress(events, action.VirtualKey, {action.Shift, action.Ctrl, action.Alt});
        }
        break;
    }
    return events;
}

bool SameTypingTarget(const TTypingTarget& scan, const TTypingTarget& now) {
    if (now.Foreground != scan.Foreground) return false;
    return now.Focus == scan.Focus || now.FocusTopLevel == scan.Foreground;
}

bool SystemInputInjector::StillInFront() {
    inFront_ = input_.Target();
    if (SameTypingTarget(scanTarget_, inFront_)) {
        if (inFront_.Focus != typingInto_) keys_.TypingInto(typingInto_ = inFront_.Focus);
        return true;
    }
    failure_ = TTypingFailure::tfTargetChanged;
    return false;
}

bool SystemInputInjector::Stopped() {
    if (!stopped_ && keys_.Cancelled()) stopped_ = true;
    return stopped_;
}

// The events go into the system's input at once and the target takes them in its own time, with
// the keyboard state that goes with them: nothing to wait for to keep a character right. One
// round trip to the foreground window's thread after each key keeps the typing in step with the
// target (at most about a key ahead), so a long string does not run far ahead of it and 常駐終了
// stops what is still to come. More round trips per key only slow it down: Wine's notepad took
// about 55 characters/s with one per event, about 100 with one per key, and hardly more with
// none (bench/sendkey_bench.cpp, "methods").
void SystemInputInjector::CatchUp() {
    target_ = keys_.ForegroundWindow();
    keys_.RoundTrip(target_);  // a hung or missing target: no wait beyond its time-out
}

// A key that is no character (Tab, Enter, an arrow, anything with Ctrl or Alt) may move the
// focus: the keys after it go where it went, and are told typed into that control.
bool SystemInputInjector::MayMoveFocus(const TInputEvents& events) {
    return std::any_of(events.begin(), events.end(), [](const TInputEvent& event) {
        return event.Kind == TInputEventKind::ieKeyDown && event.Code != kVkShift && event.Code != kVkControl &&
               event.Code != kVkMenu;
    });
}

// A thread handles the messages sent to it before it takes its next input: the first round trip
// is answered before the key is taken, the next once its key-down has been handled, if the key
// was in the thread's queue by then. Where the system hands it on later (its input thread, a
// starved machine: the focus was seen a Tab behind in a 2-processor emulated machine), more
// round trips follow until the focus is seen to move, kMostTakenRoundTrips at the most: a key
// that moves nothing (Enter in notepad) costs that many answers of an idle thread.
void SystemInputInjector::WaitUntilTaken() {
    const WindowHandle before = inFront_.Focus;
    for (int i = 0; i < kMostTakenRoundTrips; ++i) {
        if (!keys_.RoundTrip(target_)) return;
        if (i >= 1 && input_.Target().Focus != before) return;
    }
}

// The focused control, when it is a field with a limit of its own (a box of a postal code that
// moves on when full) and `events` are characters; its length and limit with it. Else 0.
WindowHandle SystemInputInjector::LimitedField(const TInputEvents& events, std::int64_t& length, std::int64_t& limit) {
    const bool characters = std::all_of(events.begin(), events.end(), [](const TInputEvent& event) {
        return event.Kind == TInputEventKind::ieUnicodeDown || event.Kind == TInputEventKind::ieUnicodeUp;
    });
    if (!characters) return 0;
    const WindowHandle focus = inFront_.Focus;  // as StillInFront just found it
    // A control is asked for its limit once a string: no question per character into notepad.
    if (!focus || focus == unlimited_) return 0;
    if (!keys_.TextLimit(focus, limit)) {
        unlimited_ = focus;
        return 0;
    }
    return keys_.TextLength(focus, length) ? focus : 0;
}

// Characters into such a field are typed one at a time, each seen in (or the focus seen moved
// on) before the next: the form moves on when the field is full, or when a character did not
// fit. A character the full field refused is typed again where the focus then is; where the
// focus stayed, the string fails rather than lose it.
bool SystemInputInjector::TakenOrTypedOn(const TInputEvents& events, WindowHandle field, std::int64_t lengthBefore,
                                         std::int64_t limit) {
    const std::uint64_t start = keys_.Microseconds();
    for (;;) {
        std::int64_t length = 0;
        if (keys_.TextLength(field, length) && length > lengthBefore) return true;
        if (input_.Target().Focus != field) return TypeEvents(events, 1);
        if (keys_.Microseconds() - start >= kTextTimeoutMicroseconds) break;
        keys_.Doze();
    }
    if (lengthBefore < limit) return true;  // a slow field: it has room, the character comes
    failure_ = TTypingFailure::tfCharacterRefused;
    return false;
}

// False once the string is to be typed no further.
bool SystemInputInjector::TypeEvents(const TInputEvents& events, std::int32_t repeatCount) {
    if (events.empty()) return true;
    for (std::int32_t i = 0; i < repeatCount; ++i) {
        keys_.ProcessMessages();
        if (Stopped()) return false;
        // Each key goes in whole with its releases, so between two keys none is down: a key
        // that would go elsewhere is simply not typed.
        if (!StillInFront()) return false;
        std::int64_t lengthBefore = 0;
        std::int64_t limit = 0;
        const WindowHandle field = LimitedField(events, lengthBefore, limit);
        const std::size_t inserted = input_.SendInput(events);
        if (inserted < events.size()) {
            // Whatever went in is let go again, as far as the system still takes anything.
            if (const TInputEvents releases = ReleasesOfHeldKeys(events, inserted); !releases.empty()) {
                input_.SendInput(releases);
            }
            failure_ = TTypingFailure::tfInputRefused;
            return false;
        }
        CatchUp();
        if (MayMoveFocus(events)) WaitUntilTaken();
        if (field && !TakenOrTypedOn(events, field, lengthBefore, limit)) return false;
    }
    return true;
}

TKeyParseResult SystemInputInjector::SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget,
                                              TKeyTextEncoding encoding) {
    stopped_ = false;
    failure_ = TTypingFailure::tfNone;
    if (scanTarget && *scanTarget) {
        scanTarget_ = **scanTarget;
    } else {
        scanTarget_ = input_.Target();
        if (scanTarget) *scanTarget = scanTarget_;
    }
    // Nothing in front to take the keys, or a window of ours: nothing of the scan is typed.
    failure_ = RefusedTarget(keys_, scanTarget_.Foreground ? scanTarget_.Focus : 0);
    if (failure_ != TTypingFailure::tfNone) return TKeyParseResult{};
    if (!TakesEveryCharacter(keys_, scanTarget_.Focus, keys, encoding)) {
        failure_ = TTypingFailure::tfCharacterNotTaken;
        return TKeyParseResult{};
    }
    target_ = keys_.ForegroundWindow();
    typingInto_ = 0;
    unlimited_ = 0;
    const std::string workingCopy(keys.substr(0, keys.find('\0')));

    // The parser maps a character just before the action it makes of it: a character mapped
    // while no "+ ^ %" was pending is typed as that character.
    std::uint8_t character = 0;
    const TKeyParseResult result = ParseKeyString(
        workingCopy,
        [&](std::uint8_t c, TModifiers& flags) {
            character = flags.Any() ? 0 : c;
            return VirtualKeyFromScanResult(keys_.ScanCharacter(c), flags);
        },
        [&](const TKeyAction& action) {
            const std::uint8_t from = character;
            character = 0;
            if (stopped_ || failure_ != TTypingFailure::tfNone) return;
            const std::int32_t repeatCount = action.Kind == TKeyActionKind::kaKey ? action.RepeatCount : 1;
            TypeEvents(EventsOf(action, from), repeatCount);
        },
        encoding);

    // A program that is ending reports nothing more about a string it stopped typing; a string
    // that failed is reported once, as that failure, by the caller.
    const bool stoppedEarly = stopped_ || failure_ != TTypingFailure::tfNone;
    if (!stoppedEarly && result.End == TKeyParseEnd::kpeUnclosedBrace) keys_.ShowUnclosedBraceError();
    return stoppedEarly ? TKeyParseResult{} : result;
}

}  // namespace velorin
