#include "platform/clock.h"

#include <windows.h>

namespace plat {

std::uint64_t MonotonicMs() {
    // The performance counter, not the tick count: the tick moves in steps of about 16 ms on
    // Windows, too coarse for gaps of a few tens of milliseconds.
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER value{};
        ::QueryPerformanceFrequency(&value);
        return static_cast<std::uint64_t>(value.QuadPart);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

}  // namespace plat
