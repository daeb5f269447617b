#pragma once
// Typing's short waits on Windows: the pauses for a target that shows nothing of its progress
// and the dozes between two looks at a target's text. Windows only; main thread.
//
// TypingWaits owns how a wait of a given length is made to last that long, on Windows' default
// clock (a tick of 15.625 ms) too, without raising that clock's rate for anyone:
// - a high-resolution waitable timer (Windows 10 1803 and later), which ends when it is due
//   whatever the clock's rate, for this wait alone;
// - on older Windows, which refuses that timer, a wait that gives the processor to every other
//   thread ready to run until the performance counter says it is over;
// and the switch of windows_clock.h: with Windows' clock simulated, a plain sleep and a wait whose
// time ran out last to the next tick (the timer's waits stay as they are).

#include "platform/unique_handle.h"

#include <cstdint>

namespace velorin {

class TypingWaits {
public:
    TypingWaits();

    // A wait of `microseconds` that handles no message and leaves the processor to others.
    void Pause(std::uint32_t microseconds);
    // After a timed wait (a round trip, a look at the text) that ran out at `startedAt` + its
    // limit: on Windows' clock it would have lasted to the next tick.
    void TimedOut(std::uint64_t startedAt, std::uint64_t limit);
    // A steady clock in microseconds (the performance counter).
    static std::uint64_t Microseconds();

    // What the waits are made of here, for the benchmarks' figures.
    const char* Kind() const;

private:
    void WaitUntil(std::uint64_t microseconds);

    plat::UniqueKernelHandle timer_;  // the high-resolution timer; none before Windows 10 1803
};

}  // namespace velorin
