#include "platform/clock.h"

#include <windows.h>

namespace plat {

namespace {

// The performance counter, not the tick count: the tick moves in steps of about 16 ms on
// Windows, too coarse for gaps of a few tens of milliseconds.
std::uint64_t CounterIn(std::uint64_t unitsPerSecond) {
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER value{};
        ::QueryPerformanceFrequency(&value);
        return static_cast<std::uint64_t>(value.QuadPart);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    return ticks / frequency * unitsPerSecond + ticks % frequency * unitsPerSecond / frequency;
}

}  // namespace

std::uint64_t MonotonicMs() { return CounterIn(1000); }

std::uint64_t MonotonicMicroseconds() { return CounterIn(1000000); }

}  // namespace plat
