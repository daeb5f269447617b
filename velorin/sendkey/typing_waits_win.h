#pragma once
// Typing's short waits on Windows: the pauses for a target that shows nothing of its progress
// and the dozes between two looks at a target's text. Windows only; main thread.
//
// TypingWaits owns how a wait of a given length is made to last that long, and the switch of
// windows_clock.h: with Windows' clock simulated, a plain sleep and a wait whose time ran out
// last to the next tick.

#include <cstdint>

namespace velorin {

class TypingWaits {
public:
    // A wait of `microseconds` that handles no message and leaves the processor to others.
    void Pause(std::uint32_t microseconds);
    // After a timed wait (a round trip, a look at the text) that ran out at `startedAt` + its
    // limit: on Windows' clock it would have lasted to the next tick.
    void TimedOut(std::uint64_t startedAt, std::uint64_t limit);
    // A steady clock in microseconds (the performance counter).
    static std::uint64_t Microseconds();

private:
    // Sleep() as Windows makes it last: under a simulated clock, to the tick after its length.
    void PlainSleep(std::uint32_t milliseconds);
    void WaitUntil(std::uint64_t microseconds);
};

}  // namespace velorin
