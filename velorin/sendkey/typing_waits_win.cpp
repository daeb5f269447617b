#include "velorin/sendkey/typing_waits_win.h"

#include "velorin/sendkey/windows_clock.h"

#include <windows.h>

namespace velorin {

std::uint64_t TypingWaits::Microseconds() {
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER value{};
        ::QueryPerformanceFrequency(&value);
        return static_cast<std::uint64_t>(value.QuadPart);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

void TypingWaits::Pause(std::uint32_t microseconds) { PlainSleep((microseconds + 999) / 1000); }

void TypingWaits::TimedOut(std::uint64_t startedAt, std::uint64_t limit) {
    if (WindowsClockSimulated()) WaitUntil(WindowsTickEnd(startedAt, limit));
}

void TypingWaits::PlainSleep(std::uint32_t milliseconds) {
    if (!WindowsClockSimulated()) {
        ::Sleep(milliseconds);
        return;
    }
    WaitUntil(WindowsTickEnd(Microseconds(), std::uint64_t{milliseconds} * 1000));
}

// Under Wine a sleep lasts about what it asks; the last part of a millisecond is yielded away.
void TypingWaits::WaitUntil(std::uint64_t microseconds) {
    for (std::uint64_t now = Microseconds(); now < microseconds; now = Microseconds()) {
        const std::uint64_t left = microseconds - now;
        ::Sleep(left >= 1000 ? static_cast<DWORD>(left / 1000) : 0);
    }
}

}  // namespace velorin
