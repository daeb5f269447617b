#pragma once
// Typing a key string through the system's keyboard input, as a keyboard would: the events go
// to whatever has the keyboard focus, and the target reads them like any other key. Characters
// go as Unicode key events, so neither the keyboard layout nor the target's code page changes
// them; named keys, CR, LF, TAB and keys with "+ ^ %" go as virtual-key events with real
// presses and releases of their modifiers around them, so nothing stays held.
//
// The notation, its repeat counts and its errors are the parser's, as with posted messages.
// The logic is portable: it turns actions into lists of abstract input events and hands them to
// SystemInputPort; the rest of what typing needs (the message dispatching between keys, the
// error box, the end of the program, the layout's mapping) comes through KeyInputPort.
// Main thread only; one string at a time.

#include "velorin/sendkey/key_action.h"
#include "velorin/sendkey/key_injector.h"

#include <cstddef>
#include <cstdint>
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
    // The box saying that the system refused the input and why; returns when it is closed.
    virtual void ShowInputRefused() = 0;
};

class SystemInputInjector {
public:
    SystemInputInjector(KeyInputPort& keys, SystemInputPort& input) : keys_(keys), input_(input) {}

    // Types `keys` (ANSI bytes, ending at the first zero byte). Returns how the parse ended, as
    // KeyInjector::SendKeys does. When the system refuses the input, the rest of the string is
    // not typed and the refusal box is shown once.
    TKeyParseResult SendKeys(std::string_view keys);

    // The events one action makes: exposed for tests. `character` is the printable ASCII
    // character a kaKey action came from when no "+ ^ %" was pending for it, else 0.
    TInputEvents EventsOf(const TKeyAction& action, std::uint8_t character);

private:
    bool Deliver(const TInputEvents& events, std::int32_t repeatCount);
    bool Stopped();
    void CatchUp();

    KeyInputPort& keys_;
    SystemInputPort& input_;
    WindowHandle target_ = 0;  // the foreground window, whose thread takes the events
    bool stopped_ = false;     // the program is ending
    bool refused_ = false;     // the system refused an event of this string
};

}  // namespace velorin
