#pragma once
// What the benchmark programs share: a fine clock, a short message pump and the summary of a
// series of timings. Windows only; header-only, the programs are single files.

#include "platform/unique_handle.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace bench {

// A benchmark program's main: its exit code, or 1 with the message when it could not finish.
template <typename Run>
int Main(const char* name, Run run) {
    try {
        return run();
    } catch (const std::exception& error) {
        std::printf("%s: %s\n", name, error.what());
        return 1;
    }
}

// Seconds on the performance counter (the clock Scanner::SendAtBitRate paces by).
inline double Now() {
    LARGE_INTEGER frequency{}, counter{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A FILETIME span (kernel or user time) in seconds.
inline double Seconds(const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

// Waits up to `milliseconds` for a message and handles whatever is queued: a program attached
// to our input may be waiting for us to answer.
inline void PumpFor(DWORD milliseconds) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Spends `seconds` handling messages, in slices that keep our own CPU use negligible.
inline void IdleFor(double seconds) {
    const double end = Now() + seconds;
    for (double left = seconds; left > 0; left = end - Now()) PumpFor(static_cast<DWORD>(std::min(left, 0.5) * 1000) + 1);
}

struct Summary {
    size_t count = 0;
    double median = 0, p90 = 0, min = 0, max = 0;
};

// Median (the mean of the middle two for an even count) and 90th percentile (nearest rank).
inline Summary Summarize(std::vector<double> values) {
    Summary s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.p90 = values[static_cast<size_t>(std::ceil(0.9 * static_cast<double>(n))) - 1];
    s.min = values.front();
    s.max = values.back();
    return s;
}

// "median 12.3 ms, 90th percentile 14.0 ms, min 11.9 ms, max 20.1 ms" from values in milliseconds.
inline void PrintMilliseconds(const Summary& s) {
    std::printf("median %.1f ms, 90th percentile %.1f ms, min %.1f ms, max %.1f ms", s.median, s.p90, s.min, s.max);
}

// User plus kernel time of the process so far, in seconds.
inline double CpuSeconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) throw std::runtime_error("GetProcessTimes failed");
    return Seconds(kernel) + Seconds(user);
}

// User plus kernel time of the process's running threads, in seconds. Wine 8 answers
// GetProcessTimes for another process with little more than what its ended threads used, while
// each thread's times come from the kernel's own counters; on Windows the two agree.
inline double ThreadCpuSeconds(DWORD processId) {
    const plat::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) throw std::runtime_error("CreateToolhelp32Snapshot failed");
    double total = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        const plat::UniqueKernelHandle thread(::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created, exited, kernel, user;
        if (thread && ::GetThreadTimes(thread.get(), &created, &exited, &kernel, &user)) total += Seconds(kernel) + Seconds(user);
    }
    return total;
}

}  // namespace bench
