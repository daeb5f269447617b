#pragma once
// Typing a key string as posted messages into the focused control of the foreground application.
//
// KeyInjector owns:
// - finding the target (RefusedTarget says where nothing may be typed);
// - turning each key action into posted messages, with Shift and Control shown as held in the
//   keyboard state shared with the target's thread; the order of calls and the message values
//   are the whole behaviour;
// - the input attachment to the target's thread, undone at the end of every string.
// What the target has not taken yet, and the waits for it, are InFlightLedger's. Portable: the
// system is reached only through KeyInputPort (sendkey_win supplies the Win32 one). Main thread
// only; one string at a time.

#include "velorin/sendkey/typing_failure.h"
#include "velorin/sendkey/in_flight_ledger.h"
#include "velorin/sendkey/key_action.h"
#include "velorin/sendkey/target_signs.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a focused window found in front belongs to.
enum class TTargetKind : std::uint8_t {
    tkApplication,  // a program the person works in
    tkDesktop,      // the desktop or the shell's desktop window: keys there type into nothing
    tkOwnProgram,   // a window of this program's own (a box of ours): never typed into
};

// The system calls typing needs. Results other than PostMessage's are not checked by the
// callers, as the Win32 calls they stand for can fail harmlessly (attaching a thread to itself,
// a null target); a refused post means the keys do not arrive. The signs of how far the target
// has got, and the waits between them, are TargetSignsPort's.
class KeyInputPort : public TargetSignsPort {
public:
    virtual std::uint32_t CurrentThreadId() = 0;
    virtual WindowHandle ForegroundWindow() = 0;
    virtual std::uint32_t WindowThreadId(WindowHandle window) = 0;
    virtual void AttachThreadInput(std::uint32_t attachFrom, std::uint32_t attachTo, bool attach) = 0;
    virtual WindowHandle Focus() = 0;
    // The window with the keyboard focus in the input of `threadId` (0: none), read without
    // attaching to it: nothing of either thread's input changes.
    virtual WindowHandle ThreadFocus(std::uint32_t threadId) = 0;
    virtual TTargetKind KindOfTarget(WindowHandle /*focus*/) { return TTargetKind::tkApplication; }
    // The top-level window a control belongs to.
    virtual WindowHandle TopLevelOf(WindowHandle /*control*/) { return ForegroundWindow(); }
    virtual void SetActiveWindow(WindowHandle window) = 0;
    // False when the window refused the message: it is gone, or its process runs with higher
    // rights than ours (Windows lets no input be posted up the integrity levels).
    virtual bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) = 0;
    // The same with wParam a UTF-16 unit, for a window that takes Unicode (PostMessageW).
    virtual bool PostUnicodeMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                    std::uint32_t lParam) {
        return PostMessage(window, message, wParam, lParam);
    }
    // True for a window that takes Unicode characters; an ANSI window takes only what code page
    // 932 has (the system turns anything else into "?").
    virtual bool TakesUnicode(WindowHandle /*window*/) { return true; }
    // A character as code page 932 bytes (one or two), when it has them and they convert back to
    // it; none otherwise.
    virtual std::optional<std::string> AnsiOfCharacter(char32_t /*code*/) { return std::nullopt; }
    virtual void GetKeyboardState(KeyboardState& state) = 0;
    virtual void SetKeyboardState(const KeyboardState& state) = 0;
    // Handles the program's own pending messages (tray icon, menus) between keys. Never called
    // while the keyboard state holds a Shift or Control of ours.
    virtual void ProcessMessages() = 0;
    // True from the moment the keyboard state holds a Shift or Control of ours until it lets them
    // go: the port's waits for the target then handle no message sent to this thread either
    // (the serial component's notification, which reads the port and may wait), so that nothing
    // of the program's own runs while the target's thread sees those keys held.
    virtual void HoldOwnWork(bool /*held*/) {}
    // The keyboard layout's mapping: a VkKeyScanA result (low byte key, high byte shift state).
    virtual std::int16_t ScanCharacter(std::uint8_t character) = 0;
    // Keys go into `control` from now on: the one found in front, then each the focus moved to.
    // Told as its first key goes in, while it is there to be described.
    virtual void TypingInto(WindowHandle /*control*/) {}
    // The box for an unclosed brace, shown once the string is over and the input detached.
    virtual void ShowUnclosedBraceError() = 0;
    // True once the program is ending (its exit command ran inside ProcessMessages): typing
    // stops at the next key, so nothing that is being torn down is used any longer.
    virtual bool Cancelled() { return false; }
};

// Why nothing may be typed into `focus`, found in front: tfNoTarget for no focused window or the
// desktop's, tfOwnWindow for a window of this program's; tfNone when it may take the keys (a
// window in front without controls may, when it has the focus itself).
TTypingFailure RefusedTarget(KeyInputPort& port, WindowHandle focus);

// False when `focus` takes no Unicode and the UTF-8 key string `keys` holds a character it
// cannot take (none of code page 932, or bytes that are no character): no key of it may go,
// or the window would show "?" where the character was meant. A code page 932 string always may.
bool TakesEveryCharacter(KeyInputPort& port, WindowHandle focus, std::string_view keys, TKeyTextEncoding encoding);

class KeyInjector {
public:
    // With `holdModifiers`, Shift and Control stay held in the keyboard state from one key to
    // the next while the keys want the same ones, instead of going back to 0 after each key; the
    // messages are the same. The target then takes a run of capitals without a wait between them.
    // `memory` keeps what the target's text showed (its pace, an Enter still to come) for the
    // next injector, where one types a single string; without it, this injector keeps it.
    explicit KeyInjector(KeyInputPort& port, bool holdModifiers = false, TextWatchMemory* memory = nullptr)
        : port_(port), ledger_(port, memory), holdModifiers_(holdModifiers) {}

    // Types `keys` (ANSI bytes, up to the first zero byte) into the focused control of the
    // foreground application. Returns how the parse ended; in every case the attachment is undone.
    // - kpeUnclosedBrace: the error box has been shown, after the attachment was undone;
    // - kpeBadCount, kpeCountTooLarge: the caller raises the conversion error;
    // - nothing to type into (RefusedTarget): nothing is typed; a message refused: the rest of
    //   the string is not typed. Either way no error of the parse is reported; Failure() says why.
    // `encoding`: what the bytes of `keys` are (a UTF-8 string's characters beyond code page 932
    // go as Unicode characters, into a window that takes them; TakesEveryCharacter).
    TKeyParseResult SendKeys(std::string_view keys, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);
    // Why the last SendKeys did not type all its keys; tfNone when it did.
    TTypingFailure Failure() const { return failure_; }

    WindowHandle FindFocusWindow();
    // A key action: its key pressed and released `repeatCount` times, with Shift and Control
    // around it, or as a lone system key-down with Alt.
    void PostKey(WindowHandle target, std::uint16_t virtualKey, std::int32_t repeatCount, bool shift, bool ctrl,
                 bool alt);
    // One byte as a character message, with Shift and Control let go, once any key on its way is
    // taken; the text is not watched for it.
    void TypeUnwatchedByte(WindowHandle target, std::uint8_t byte);
    std::uint8_t CharToVirtualKey(std::uint8_t character, TModifiers& flags);

    // The controls the last SendKeys typed into, in order: the first is the one found in front,
    // each next one the focus a key moved it to (a Tab, an Enter, a box that moved on when full).
    const std::vector<WindowHandle>& Controls() const { return controls_; }

    std::uint32_t OwnThreadId() const { return ownThreadId_; }
    std::uint32_t ForegroundThreadId() const { return foregroundThreadId_; }

private:
    void SetModifierBytes(bool shift, bool ctrl, std::uint8_t value);
    // The program's own messages, unless a Shift or Control of ours is held.
    void ProcessOwnMessages();
    void NoteModifiersHeld(bool held);
    bool Stopped();
    void Post(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam,
              bool unicode = false);
    bool PostCharByte(WindowHandle target, std::uint8_t byte);
    bool PostCharUnit(WindowHandle target, char16_t unit);
    void TypeCharacter(WindowHandle target, const TKeyAction& action);
    void TypeUnicode(WindowHandle target, char32_t code);
    void PostModifiedKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl);
    void PostHeldKey(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl);
    void PressInTurn(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl);
    void ChangeHeldModifiers(WindowHandle target, bool shift, bool ctrl);
    void PressOnce(WindowHandle target, std::uint16_t virtualKey, bool shift, bool ctrl, bool alt);
    // Keys follow the focus: after a key that may have moved it, once the target took the key.
    void FollowFocus();
    void Retarget(WindowHandle focus);
    bool FocusKept();
    void TypeAction(const TKeyAction& action);
    bool FieldFull(int units);
    void TypeRefusedElsewhere(const TKeyAction& action, WindowHandle field, std::int64_t lengthBefore);

    KeyInputPort& port_;
    InFlightLedger ledger_;  // what the target has not taken yet, and the waits for it
    const bool holdModifiers_;
    bool shiftHeld_ = false;  // with holdModifiers_: the bytes held beyond the key that set them
    bool ctrlHeld_ = false;
    bool attached_ = false;   // our input is shared with the target's thread for this string
    bool modifiersHeld_ = false;  // the keyboard state holds a Shift or Control of ours
    std::uint32_t ownThreadId_ = 0;
    std::uint32_t foregroundThreadId_ = 0;
    bool stopped_ = false;  // the program is ending, or the target refused a message: post nothing more
    TTypingFailure failure_ = TTypingFailure::tfNone;
    std::bitset<256> keysDown_;  // keys whose key-down the target took and whose key-up it has not
    bool following_ = false;     // within SendKeys: the keys go where the focus goes
    WindowHandle target_ = 0;    // the control the keys go to now
    WindowHandle window_ = 0;    // the top-level window the string began in
    bool focusGone_ = false;     // the focus left that window: the next key fails the string
    std::vector<WindowHandle> controls_;
    WindowHandle told_ = 0;      // the control last told to the port as typed into
};

}  // namespace velorin
