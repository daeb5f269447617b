#include "velorin/sendkey/typing_waits_win.h"

#include "platform/clock.h"
#include "velorin/sendkey/windows_clock.h"

#include <windows.h>

namespace velorin {

std::uint64_t TypingWaits::Microseconds() { return plat::MonotonicMicroseconds(); }

// Not in every MinGW-w64's headers; Windows before 10 1803 refuses it (ERROR_INVALID_PARAMETER).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Sleep, and a waitable timer without the flag, end at a tick of the system clock: 15.625 ms apart
// by default, so a 1 ms doze lasts up to 16 ms. Raising the rate (timeBeginPeriod) is no way
// out: before Windows 10 2004 it raises it for the whole system, and Windows 11 ignores the
// request of a program none of whose windows is visible (Velorin in the tray). A high-resolution
// timer needs neither.
TypingWaits::TypingWaits()
    : timer_(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_MODIFY_STATE | SYNCHRONIZE)) {}

const char* TypingWaits::Kind() const {
    return timer_ ? "a high-resolution waitable timer" : "yielding to other threads until due";
}

void TypingWaits::Pause(std::uint32_t microseconds) {
    if (timer_) {
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(microseconds) * 10;  // relative, in 100 ns units
        if (::SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
            ::WaitForSingleObject(timer_.get(), INFINITE) == WAIT_OBJECT_0) {
            return;
        }
    }
    // Spins, but gives the rest of its time to any thread ready to run (the target too): a
    // sleep would last a tick.
    const std::uint64_t end = Microseconds() + microseconds;
    while (Microseconds() < end) ::Sleep(0);
}

void TypingWaits::TimedOut(std::uint64_t startedAt, std::uint64_t limit) {
    if (WindowsClockSimulated()) WaitUntil(WindowsTickEnd(startedAt, limit));
}

// Under Wine a sleep lasts about what it asks; the last part of a millisecond is yielded away.
void TypingWaits::WaitUntil(std::uint64_t microseconds) {
    for (std::uint64_t now = Microseconds(); now < microseconds; now = Microseconds()) {
        const std::uint64_t left = microseconds - now;
        ::Sleep(left >= 1000 ? static_cast<DWORD>(left / 1000) : 0);
    }
}

}  // namespace velorin
