#include "velorin/sendkey/system_input_injector.h"

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"

#include "platform/utf8.h"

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
    if (SameTypingTarget(scanTarget_, input_.Target())) return true;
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

// False once the string is to be typed no further.
bool SystemInputInjector::TypeEvents(const TInputEvents& events, std::int32_t repeatCount) {
    if (events.empty()) return true;
    for (std::int32_t i = 0; i < repeatCount; ++i) {
        keys_.ProcessMessages();
        if (Stopped()) return false;
        // Each key goes in whole with its releases, so between two keys none is down: a key
        // that would go elsewhere is simply not typed.
        if (!StillInFront()) return false;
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
