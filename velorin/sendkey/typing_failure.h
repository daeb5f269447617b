#pragma once
// How the typing of a string failed, told by the injectors to their caller, which decides what
// the person is told; and where a scan's keys go, for the way of typing that cannot name it.

#include <cstdint>

namespace velorin {

using WindowHandle = std::uintptr_t;  // an HWND as an integer

enum class TTypingFailure : std::uint8_t {
    tfNone,           // everything was typed, or typing stopped because the program is ending
    tfPostRefused,    // the target refused a posted message: it closed, or runs with higher rights
    tfInputRefused,   // Windows inserted fewer input events than given (a window with higher rights)
    tfTargetChanged,  // system input: the foreground window or its focus is no longer the scan's
    tfNoTarget,       // nothing to type into: no window in front, the desktop, or no focused control
    tfOwnWindow,      // the focus is on a window of Velorin's own (a box of ours): nothing is typed there
    tfCharacterRefused,  // a full field did not take a character, and the focus stayed in it
    // The window takes no Unicode (an ANSI window) and the string holds a character code page 932
    // does not have, which it would turn into "?": nothing of the string is typed.
    tfCharacterNotTaken,
    // The scan's bytes are not valid in the encoding they are read in (a broken UTF-8 sequence):
    // the block is not typed at all. Decided before typing, by the scan's road.
    tfNotWellFormed,
};

// What was in front when a scan's typing started. System input types into whatever is in front,
// so before each key the injector compares what is there now with this.
struct TTypingTarget {
    WindowHandle Foreground = 0;     // the foreground window
    WindowHandle Focus = 0;          // the focused control of its thread (0: none)
    WindowHandle FocusTopLevel = 0;  // the top-level window that control belongs to
    friend bool operator==(const TTypingTarget&, const TTypingTarget&) = default;
};

}  // namespace velorin
