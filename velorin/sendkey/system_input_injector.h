#pragma once
// Typing a key string through the system's keyboard input, as a keyboard would: the events go
// to whatever has the keyboard focus, which reads them like any other key.
//
// SystemInputInjector owns turning key actions into input events:
// - characters as Unicode key events, which neither the keyboard layout nor the target's code
//   page changes;
// - named keys, CR, LF, TAB and keys with "+ ^ %" as virtual-key events, with real presses and
//   releases of their modifiers around them: nothing stays held.
// The notation, its repeat counts and its errors are the parser's, as with posted messages.
// Portable: the events go to SystemInputPort; the rest (the message dispatching between keys,
// the error box, the end of the program, the layout's mapping) comes through KeyInputPort.
// Main thread only; one string at a time.

#include "velorin/sendkey/typing_failure.h"
#include "velorin/sendkey/key_action.h"
#include "velorin/sendkey/key_injector.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

enum class TInputEventKind : std::uint8_t {
    ieKeyDown,  // Code is a virtual-key code
    ieKeyUp,
    ieUnicodeDown,  // Code is one UTF-16 unit
    ieUnicodeUp,
};

struct TInputEvent {
    TInputEventKind Kind = TInputEventKind::ieKeyDown;
    std::uint16_t Code = 0;
    friend bool operator==(const TInputEvent&, const TInputEvent&) = default;
};

using TInputEvents = std::vector<TInputEvent>;

inline constexpr std::uint16_t kVkMenu = 0x12;  // Alt
// Round trips to the target after a key that may move the focus, while the focus is not seen
// to move (the first two always).
inline constexpr int kMostTakenRoundTrips = 10;

// One press of a key with its modifiers: Shift, Ctrl, Alt down, the key down and up, then the
// modifiers up in the reverse order.
void AppendKeyPress(TInputEvents& events, std::uint16_t virtualKey, TModifiers modifiers);
// Each UTF-16 unit as a Unicode key press and release.
void AppendUnicodeCharacters(TInputEvents& events, std::u16string_view units);

// The system calls of this way of typing.
class SystemInputPort {
public:
    virtual ~SystemInputPort() = default;
    // Inserts the events into the keyboard input stream, in order; returns how many were
    // inserted (fewer when the system refuses them, e.g. with an elevated window in front).
    virtual std::size_t SendInput(const TInputEvents& events) = 0;
    // Code page 932 bytes as UTF-16.
    virtual std::u16string AnsiToUtf16(std::string_view bytes) = 0;
    // What is in front now: the foreground window, the focus of its thread and that focus's
    // top-level window.
    virtual TTypingTarget Target() = 0;
};

class SystemInputInjector {
public:
    SystemInputInjector(KeyInputPort& keys, SystemInputPort& input) : keys_(keys), input_(input) {}

    // Types `keys` (ANSI bytes, up to the first zero byte). Returns how the parse ended, as
    // KeyInjector::SendKeys does.
    // - The keys go to whatever is in front, so before each key what is in front is compared with
    //   `scanTarget`: what was in front when the scan began (found here when empty, and kept there
    //   for the scan's next strings).
    // - When the system refuses the input or the target is no longer in front, the keys left down
    //   are let go and the rest of the string is not typed; no error of the parse is reported, and
    //   Failure() says why.
    // - `encoding`: what the bytes of `keys` are; a UTF-8 string's characters go as Unicode key
    //   events, and one the focused window cannot take (TakesEveryCharacter) types nothing of it.
    TKeyParseResult SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget = nullptr,
                             TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);
    // Why the last SendKeys did not type all its keys; tfNone when it did.
    TTypingFailure Failure() const { return failure_; }

    // The events one action makes: exposed for tests. `character` is the printable ASCII
    // character a kaKey action came from when no "+ ^ %" was pending for it, else 0.
    TInputEvents EventsOf(const TKeyAction& action, std::uint8_t character);

private:
    bool TypeEvents(const TInputEvents& events, std::int32_t repeatCount);
    bool Stopped();
    bool StillInFront();
    void CatchUp();
    static bool MayMoveFocus(const TInputEvents& events);
    void WaitUntilTaken();
    WindowHandle LimitedField(const TInputEvents& events, std::int64_t& length, std::int64_t& limit);
    bool TakenOrTypedOn(const TInputEvents& events, WindowHandle field, std::int64_t lengthBefore, std::int64_t limit);

    KeyInputPort& keys_;
    SystemInputPort& input_;
    WindowHandle target_ = 0;  // the foreground window, whose thread takes the events
    bool stopped_ = false;     // the program is ending
    TTypingFailure failure_ = TTypingFailure::tfNone;
    TTypingTarget scanTarget_;  // what was in front when the scan began
    TTypingTarget inFront_;     // what was in front before the key at hand
    WindowHandle typingInto_ = 0;  // the focus the last key went to
    WindowHandle unlimited_ = 0;   // a focus found to have no limit of its own
};

// Whether keys meant for `scan` may go to what is in front `now`: the same foreground window, with
// the focus where it was or on another control of that window (the scan's own Tab or Enter, or a
// field that moves on by itself when it is full, moves it there).
bool SameTypingTarget(const TTypingTarget& scan, const TTypingTarget& now);

}  // namespace velorin
