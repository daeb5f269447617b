// CommX on a pty pair linked as COM5 <-> COM6 (bench/commx-bench.sh makes them): the median
// time from a byte written at the far end to OnReceive, and the throughput of 1 MiB received
// and read in OnReceive, checked byte for byte. Prints figures; not a test.

#include "velorin/commx/commx.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void PumpOnce() {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
}

char PatternByte(std::size_t i) { return static_cast<char>((i * 31 + i / 251) & 0xFF); }

}  // namespace

int main() {
    HANDLE peer = ::CreateFileA("\\\\.\\COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    velorin::TCommX comm;
    comm.SetPortNo(5);
    comm.SetBitRate(115200);
    comm.SetFlowCtrl(velorin::cfcNone);
    try {
        if (peer == INVALID_HANDLE_VALUE) throw velorin::ECommError("COM6");
        comm.Open();
    } catch (const std::exception&) {
        std::printf("commx_bench: COM5 <-> COM6 not available; run bench/commx-bench.sh\n");
        return 0;
    }
    COMMTIMEOUTS t = {};
    t.WriteTotalTimeoutConstant = 5000;
    ::SetCommTimeouts(peer, &t);

    // What the open port costs while the line is quiet (the receive thread polls on Wine).
    FILETIME created, exited, kernelBefore, userBefore, kernelAfter, userAfter;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernelBefore, &userBefore);
    const double idleStart = Now();
    ::Sleep(3000);
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernelAfter, &userAfter);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    const double busy = (ticks(kernelAfter) - ticks(kernelBefore) + ticks(userAfter) - ticks(userBefore)) / 1e7;
    std::printf("quiet open port: %.1f %% of one core\n",
                busy / (Now() - idleStart) * 100.0);

    // Latency: one byte at a time.
    double receivedAt = 0;
    std::size_t receivedBytes = 0;
    comm.OnReceive = [&](velorin::TCustomCommX* sender, int size) {
        receivedAt = Now();
        std::vector<char> buffer(static_cast<std::size_t>(size));
        const int n = sender->Read(buffer.data(), size);
        if (n > 0) receivedBytes += static_cast<std::size_t>(n);
    };
    std::vector<double> latencies;
    for (int i = 0; i < 200; ++i) {
        const std::size_t before = receivedBytes;
        DWORD written = 0;
        const double sentAt = Now();
        ::WriteFile(peer, "x", 1, &written, nullptr);
        const double deadline = sentAt + 2.0;
        while (receivedBytes == before && Now() < deadline) PumpOnce();
        if (receivedBytes == before) continue;
        latencies.push_back((receivedAt - sentAt) * 1000.0);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        std::printf("byte to OnReceive: median %.2f ms, 90th percentile %.2f ms (%zu of 200 bytes)\n",
                    latencies[latencies.size() / 2], latencies[latencies.size() * 9 / 10], latencies.size());
    }

    // Throughput: 1 MiB from a writer thread while the owner thread reads in OnReceive.
    constexpr std::size_t kTotal = 1 << 20;
    std::string data(kTotal, '\0');
    for (std::size_t i = 0; i < kTotal; ++i) data[i] = PatternByte(i);
    std::string received;
    received.reserve(kTotal);
    comm.OnReceive = [&](velorin::TCustomCommX* sender, int size) {
        std::vector<char> buffer(static_cast<std::size_t>(size));
        const int n = sender->Read(buffer.data(), size);
        if (n > 0) received.append(buffer.data(), static_cast<std::size_t>(n));
    };
    const double start = Now();
    std::thread writer([&] {
        for (std::size_t offset = 0; offset < kTotal; offset += 4096) {
            DWORD written = 0;
            ::WriteFile(peer, data.data() + offset, 4096, &written, nullptr);
        }
    });
    while (received.size() < kTotal && Now() - start < 60.0) PumpOnce();
    const double seconds = Now() - start;
    writer.join();
    std::printf("1 MiB received in %.2f s: %.0f KiB/s, %s\n", seconds, kTotal / 1024.0 / seconds,
                received == data ? "every byte in order" : "DATA LOST OR CHANGED");
    comm.Close();
    ::CloseHandle(peer);
    return 0;
}
