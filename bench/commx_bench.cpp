// CommX on a pty pair linked as COM5 <-> COM6 (scripts/bench.sh makes them): the CPU an open
// port costs while the line is quiet, the time from a byte written at the far end to OnReceive,
// the throughput of 1 MiB received and read in OnReceive (checked byte for byte), and how long
// Open and Close take beside the fixed pauses they make. Prints figures; not a test.

#include "bench_support.h"

#include "platform/unique_handle.h"
#include "velorin/commx/commx_win.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixed pauses of the component, in ms: Open waits once its threads are started, Close
// before signalling them and again after closing the handle. CommX keeps them as literals.
constexpr int kOpenPauseMs = 100;
constexpr int kClosePausesMs = 100 + 200;
constexpr int kOpenCloseCycles = 20;

char PatternByte(std::size_t i) { return static_cast<char>((i * 31 + i / 251) & 0xFF); }

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    return bench::Seconds(kernel) + bench::Seconds(user);
}

// What the open port costs while the line is quiet (the receive thread polls on Wine).
void QuietPort() {
    const double cpuBefore = CpuSeconds();
    const double start = bench::Now();
    ::Sleep(3000);
    std::printf("quiet open port: %.1f %% of one core\n", (CpuSeconds() - cpuBefore) / (bench::Now() - start) * 100.0);
}

// One byte at a time, each written once the one before has been handled.
void Latency(velorin::TCommX& comm, HANDLE peer) {
    double receivedAt = 0;
    std::size_t receivedBytes = 0;
    comm.OnReceive = [&](velorin::TCustomCommX* sender, int size) {
        receivedAt = bench::Now();
        std::vector<char> buffer(static_cast<std::size_t>(size));
        const int n = sender->Read(buffer.data(), size);
        if (n > 0) receivedBytes += static_cast<std::size_t>(n);
    };
    std::vector<double> latencies;
    for (int i = 0; i < 200; ++i) {
        const std::size_t before = receivedBytes;
        DWORD written = 0;
        const double sentAt = bench::Now();
        ::WriteFile(peer, "x", 1, &written, nullptr);
        const double deadline = sentAt + 2.0;
        while (receivedBytes == before && bench::Now() < deadline) bench::PumpFor(1);
        if (receivedBytes == before) continue;
        latencies.push_back((receivedAt - sentAt) * 1000.0);
    }
    const bench::Summary s = bench::Summarize(latencies);
    if (s.count) {
        std::printf("byte to OnReceive: median %.2f ms, 90th percentile %.2f ms (%zu of 200 bytes)\n", s.median, s.p90,
                    s.count);
    }
}

// 1 MiB from a writer thread while the owner thread reads in OnReceive.
void Throughput(velorin::TCommX& comm, HANDLE peer) {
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
    const double start = bench::Now();
    std::thread writer([&] {
        for (std::size_t offset = 0; offset < kTotal; offset += 4096) {
            DWORD written = 0;
            ::WriteFile(peer, data.data() + offset, 4096, &written, nullptr);
        }
    });
    while (received.size() < kTotal && bench::Now() - start < 60.0) bench::PumpFor(1);
    const double seconds = bench::Now() - start;
    writer.join();
    std::printf("1 MiB received in %.2f s: %.0f KiB/s, %s\n", seconds, kTotal / 1024.0 / seconds,
                received == data ? "every byte in order" : "DATA LOST OR CHANGED");
}

// Open and Close of the closed component, each timed on its own.
void OpenCloseTimes(velorin::TCommX& comm) {
    comm.OnReceive = nullptr;
    std::vector<double> opens, closes;
    for (int i = 0; i < kOpenCloseCycles; ++i) {
        const double start = bench::Now();
        comm.Open();
        const double opened = bench::Now();
        comm.Close();
        opens.push_back((opened - start) * 1000);
        closes.push_back((bench::Now() - opened) * 1000);
    }
    const bench::Summary open = bench::Summarize(opens), close = bench::Summarize(closes);
    std::printf("Open,  %d cycles on COM5: median %.1f ms, min %.1f ms, max %.1f ms; its fixed pause %d ms\n",
                kOpenCloseCycles, open.median, open.min, open.max, kOpenPauseMs);
    std::printf("Close, %d cycles on COM5: median %.1f ms, min %.1f ms, max %.1f ms; its fixed pauses %d ms "
                "(100 + 200) plus at least 1 ms per purge round\n",
                kOpenCloseCycles, close.median, close.min, close.max, kClosePausesMs);
}

}  // namespace

int main() {
    const plat::UniqueFileHandle peerOwner(
        ::CreateFileA("\\\\.\\COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const HANDLE peer = peerOwner.get();
    velorin::TCommX comm;
    comm.SetPortNo(5);
    comm.SetBitRate(115200);
    comm.SetFlowCtrl(velorin::cfcNone);
    try {
        if (!peerOwner) throw velorin::ECommError(velorin::cekCannotOpen, "COM6");
        comm.Open();
    } catch (const std::exception&) {
        std::printf("commx_bench: COM5 <-> COM6 not available; run scripts/bench.sh\n");
        return 1;
    }
    COMMTIMEOUTS t = {};
    t.WriteTotalTimeoutConstant = 5000;
    ::SetCommTimeouts(peer, &t);

    QuietPort();
    Latency(comm, peer);
    Throughput(comm, peer);
    comm.Close();
    try {
        OpenCloseTimes(comm);
    } catch (const std::exception& error) {
        std::printf("Open/Close: %s\n", error.what());
    }
    return 0;
}
