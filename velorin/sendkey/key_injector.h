#pragma once
// Typing a key string into the focused control of the foreground application: finding the
// target, then posting each key action's messages to it with Shift and Control shown as held in
// the keyboard state shared with the target's thread.
//
// The order of calls and the message values are the whole behaviour, so the logic is portable
// and talks to the system only through KeyInputPort; sendkey_win supplies the Win32 port.
// Main thread only; one string at a time.

#include "velorin/sendkey/delivery_failure.h"
#include "velorin/sendkey/key_action.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

namespace velorin {

using KeyboardState = std::array<std::uint8_t, 256>;

// The messages and their lParams. Nothing carries a scan code.
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmChar = 0x0102;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kKeyDownLParam = 0x00000001;     // repeat 1, key was up
inline constexpr std::uint32_t kKeyUpLParam = 0xC0000001;       // was down, being released
inline constexpr std::uint32_t kSysKeyDownLParam = 0x20000001;  // Alt held
inline constexpr std::uint32_t kCharLParam = 0x00000001;
inline constexpr std::uint8_t kVkShift = 0x10;
inline constexpr std::uint8_t kVkControl = 0x11;
inline constexpr std::uint8_t kKeyHeld = 0x81;  // down and toggled
inline constexpr std::uint8_t kKeyReleased = 0x00;

// What a target's text length counts: an ANSI window's bytes (a double-byte character is two),
// a Unicode window's UTF-16 units (every character of code page 932 is one).
enum class TTextUnit : std::uint8_t { tuByte, tuUtf16 };

// The system calls typing needs. Results other than PostMessage's are not checked by the
// callers, as the Win32 calls they stand for can fail harmlessly (attaching a thread to itself,
// a null target); a refused post means the keys do not arrive.
class KeyInputPort {
public:
    virtual ~KeyInputPort() = default;
    virtual std::uint32_t CurrentThreadId() = 0;
    virtual WindowHandle ForegroundWindow() = 0;
    virtual std::uint32_t WindowThreadId(WindowHandle window) = 0;
    virtual void AttachThreadInput(std::uint32_t attachFrom, std::uint32_t attachTo, bool attach) = 0;
    virtual WindowHandle Focus() = 0;
    virtual void SetActiveWindow(WindowHandle window) = 0;
    // False when the window refused the message: it is gone, or its process runs with higher
    // rights than ours (Windows lets no input be posted up the integrity levels).
    virtual bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) = 0;
    virtual void GetKeyboardState(KeyboardState& state) = 0;
    virtual void SetKeyboardState(const KeyboardState& state) = 0;
    // Handles the program's own pending messages (tray icon, menus) between keys.
    virtual void ProcessMessages() = 0;
    // A short fixed wait that handles none of our messages, so that a target that gives no sign
    // of taking its keys can take them while the keyboard state still fits them. It leaves the
    // processor to others.
    virtual void KeyPause() = 0;
    // The keyboard layout's mapping: a VkKeyScanA result (low byte key, high byte shift state).
    virtual std::int16_t ScanCharacter(std::uint8_t character) = 0;
    // The box for an unclosed brace; returns when the user has closed it.
    virtual void ShowUnclosedBraceError() = 0;
    // True once the program is ending (its exit command ran inside ProcessMessages): typing
    // stops at the next key, so nothing that is being torn down is used any longer.
    virtual bool Cancelled() { return false; }
    // Sends the target a message that does nothing and waits, bounded, until its thread has
    // handled it; false when it did not in time. A thread handles sent messages whenever it looks
    // at its queue, so round trips keep its queue short, but they are no promise that it has
    // taken a given key: Wine's notepad answers many of them while it works on one character.
    virtual bool RoundTrip(WindowHandle) { return true; }
    // For a target that holds text (an edit control): its length in the units TextUnit names,
    // asked of it and answered when it next looks at its queue. False for any other target, and
    // when it does not answer in time.
    virtual bool TextLength(WindowHandle, std::int64_t& /*length*/) { return false; }
    // The units of the target's TextLength, the same for the whole string.
    virtual TTextUnit TextUnit(WindowHandle) { return TTextUnit::tuByte; }
    // True when the target (an edit control `textLength` long) says nothing in it is selected,
    // so that a character adds to its text instead of replacing some. False when unsure.
    virtual bool NothingSelected(WindowHandle, std::int64_t /*textLength*/) { return false; }
    // About a millisecond in which the target is left alone.
    virtual void Doze() {}
    // A steady clock in microseconds.
    virtual std::uint64_t Microseconds() { return 0; }
};

class KeyInjector {
public:
    // With `holdModifiers`, Shift and Control stay held in the keyboard state from one key to
    // the next while the keys want the same ones, instead of going back to 0 after each key; the
    // messages are the same. The target then takes a run of capitals without a wait between them.
    explicit KeyInjector(KeyInputPort& port, bool holdModifiers = false) : port_(port), holdModifiers_(holdModifiers) {}

    // Types `keys` (ANSI bytes, ending at the first zero byte) into the focused control of the
    // foreground application. Returns how the parse ended: with kpeUnclosedBrace the error box
    // has been shown; with kpeBadCount the caller raises the conversion error. In every case the
    // input attachment has been undone. When the target refuses a message, the rest of the
    // string is not typed, no error of the parse is reported, and Failure() says so.
    TKeyParseResult SendKeys(std::string_view keys);
    // How the last SendKeys failed to deliver its keys; dfNone when it did not.
    TDeliveryFailure Failure() const { return failure_; }

    WindowHandle FindFocusWindow();
    void PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift, bool ctrl,
                 bool alt);
    void PostChar(WindowHandle target, std::uint8_t character);
    std::uint8_t CharToVirtualKey(std::uint8_t character, TModifiers& flags);

    std::uint32_t OwnThreadId() const { return ownThreadId_; }
    std::uint32_t ForegroundThreadId() const { return foregroundThreadId_; }

private:
    void SetModifierBytes(bool shift, bool ctrl, std::uint8_t value);
    bool Stopped();
    void Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam);
    void CatchUp(WindowHandle target);
    void Settle(WindowHandle target);
    bool WatchText(WindowHandle target);
    void Posted(WindowHandle target, int characters, bool key);
    bool PostCharMessage(WindowHandle target, std::uint8_t character);
    void PostCharacter(WindowHandle target, const TKeyAction& action);
    void PostModifiedKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl);
    void PostHeldKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl);
    void PressInTurn(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl);
    void HoldModifiers(WindowHandle target, bool shift, bool ctrl);
    bool WaitForText(WindowHandle target, int mayStillCome);
    void NoteLengthBeforeKey(WindowHandle target);
    bool AwaitKeyEffect(WindowHandle target);

    KeyInputPort& port_;
    const bool holdModifiers_;
    bool shiftHeld_ = false;  // with holdModifiers_: the bytes held beyond the key that set them
    bool ctrlHeld_ = false;
    bool attached_ = false;   // our input is shared with the target's thread for this string
    std::uint32_t ownThreadId_ = 0;
    std::uint32_t foregroundThreadId_ = 0;
    bool stopped_ = false;  // the program is ending, or the target refused a message: post nothing more
    TDeliveryFailure failure_ = TDeliveryFailure::dfNone;
    std::bitset<256> keysDown_;  // keys whose key-down the target took and whose key-up it has not
    int uncaught_ = 0;      // messages posted since the target last caught up

    // What the target may not have taken yet. A key's character joins the target's queue behind
    // everything posted before the target took the key, so a character message must not follow
    // a key on its way; and a key must be taken before the keyboard state changes.
    bool onItsWay_ = false;     // anything at all since the target last settled
    bool keyOnItsWay_ = false;  // a key among it

    // Into an edit control, its text shows what the target has taken.
    bool textTracked_ = false;     // the target's text shows each character it takes
    bool textShowsAll_ = true;     // everything on its way is characters the text will show
    bool textKnown_ = false;       // textBase_ is the length before the characters on their way
    bool waitForNext_ = false;     // wait for the next character alone (it may replace a selection)
    bool selectionMayGo_ = false;  // some text may be selected, which the next character replaces
    bool aloneOnItsWay_ = false;   // the characters on their way are one character, waited for alone
    bool unitsProven_ = false;     // a character waited for alone grew unitsTarget_'s text by what we count
    WindowHandle unitsTarget_ = 0;
    TTextUnit textUnit_ = TTextUnit::tuByte;  // what the target's length and our counts are in
    std::int64_t textBase_ = 0;
    int charactersOnTheirWay_ = 0;       // in textUnit_
    bool effectAwaited_ = false;         // keys the text does not count went out...
    std::int64_t lengthBeforeKeys_ = 0;  // ... when it was this long
    std::uint64_t effectWaitLeft_ = 0;   // microseconds this string may still spend on their effects
};

}  // namespace velorin
