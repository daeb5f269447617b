#pragma once
// Windows' default clock, as typing's waits meet it: a plain sleep or a time-out ends at a tick
// of the system clock, 15.625 ms apart unless a program raises the rate (Sleep(1) lasts up to a
// tick; under Wine it lasts about 1 ms). High-resolution waitable timers do not wait for a tick.
// Portable: the rule, and the switch that makes the benchmarks' and tests' typing meet it under
// Wine too (SimulateWindowsClock). The waits themselves are TypingWaits' (typing_waits_win).

#include <cstdint>

namespace velorin {

inline constexpr std::uint64_t kWindowsTickMicroseconds = 15625;

// When a plain wait that began at `start` and asked for `length` ends on Windows' default clock:
// at the first tick at or after start + length. Ticks fall on whole multiples of the tick on the
// clock given (any steady microsecond clock: only the spacing counts).
constexpr std::uint64_t WindowsTickEnd(std::uint64_t start, std::uint64_t length) {
    const std::uint64_t due = start + length;
    return (due + kWindowsTickMicroseconds - 1) / kWindowsTickMicroseconds * kWindowsTickMicroseconds;
}

// For benchmarks and tests, never set by Velorin itself: while on, every plain sleep and timed
// wait of typing lasts to the next tick as on Windows at its default clock; high-resolution
// timers are left as they are. Main thread only, like typing.
void SimulateWindowsClock(bool on);
bool WindowsClockSimulated();

}  // namespace velorin
