// Velorin resident and idle: its start-up time (process start to tray icon) on COM5, the CPU time
// it uses over a quiet minute, its peak working set once a few scans have been typed into
// notepad, and the time it takes to end through its tray menu, with the steps of that end. The
// quiet minute can be shortened for trials with VELORIN_BENCH_IDLE_SECONDS. Needs the pty pair
// COM5 <-> COM6 (scripts/bench.sh links it). Prints figures; not a test.

#include "bench_support.h"

#include "notepad.h"
#include "platform/unique_handle.h"
#include "scanner.h"
#include "velorin/commx/comm_transfer.h"
#include "velorin_app.h"
#include "wait.h"

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

constexpr double kDefaultIdleSeconds = 60;
constexpr int kScans = 5;

// 9600 bit/s, 8N1, no flow control. [RX_DATA] is left out: its defaults add neither CR nor LF,
// and the file Velorin writes at its end then differs from this one, which dates that write.
constexpr const char* kSettings =
    "[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n";

double IdleSeconds() {
    char value[32] = {};
    if (!::GetEnvironmentVariableA("VELORIN_BENCH_IDLE_SECONDS", value, sizeof value)) return kDefaultIdleSeconds;
    const double seconds = std::atof(value);
    return seconds > 0 ? seconds : kDefaultIdleSeconds;
}

PROCESS_MEMORY_COUNTERS Memory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process, &counters, sizeof counters)) throw std::runtime_error("GetProcessMemoryInfo failed");
    return counters;
}

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

unsigned long long LastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// What removing a tray icon costs on this system, in ms: one of our own, added and removed.
double TrayIconRemoval() {
    static const wchar_t kClass[] = L"VelorinBenchTray";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    ::RegisterClassW(&windowClass);
    const plat::UniqueWindow window(
        ::CreateWindowW(kClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr));
    if (!window) return -1;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window.get();
    data.uID = 1;
    data.uFlags = NIF_ICON;
    data.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) return -1;
    const double start = bench::Now();
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    return (bench::Now() - start) * 1000;
}

int Run() {
    testkit::VelorinApp app;
    if (!app.Install(kSettings)) throw std::runtime_error("Velorin.exe cannot be copied from the shipped programs' folder");
    testkit::Notepad notepad;
    if (!notepad.BringToFront()) throw std::runtime_error("notepad does not come to the front");

    // Start-up: from just before the process is created to the moment its icon is in the tray.
    const double started = bench::Now();
    testkit::ChildProcess velorin = app.Start();
    double iconAt = -1;
    testkit::WaitUntil([&] {
        if (!testkit::HasTrayIcon(velorin.Id())) return false;
        iconAt = bench::Now();
        return true;
    }, std::chrono::seconds(20));
    if (iconAt < 0) throw std::runtime_error("Velorin shows no tray icon");
    const double startupCpu = bench::ThreadCpuSeconds(velorin.Id());
    std::printf("velorin resident on COM5 (9600 bit/s, 8N1, no flow control), notepad in front\n");
    std::printf("  start-up, process start -> tray icon: %.0f ms (its threads' CPU so far %.0f ms; opening the port "
                "alone pauses 100 ms)\n",
                (iconAt - started) * 1000, startupCpu * 1000);

    // Idle: nothing arrives, and we only wait.
    const double idleSeconds = IdleSeconds();
    const double cpuBefore = bench::CpuSeconds(velorin.Handle());
    const double threadCpuBefore = bench::ThreadCpuSeconds(velorin.Id());
    const double idleStart = bench::Now();
    bench::IdleFor(idleSeconds);
    const double cpu = bench::CpuSeconds(velorin.Handle()) - cpuBefore;
    const double threadCpu = bench::ThreadCpuSeconds(velorin.Id()) - threadCpuBefore;
    const double wall = bench::Now() - idleStart;
    std::printf("  idle %.0f s, CPU (user + kernel) by GetProcessTimes: %.3f s = %.2f %% of one core\n", wall, cpu,
                cpu / wall * 100);
    std::printf("  idle %.0f s, CPU (user + kernel) of its threads:     %.3f s = %.2f %% of one core\n", wall,
                threadCpu, threadCpu / wall * 100);
    std::printf("    (under Wine CommX polls the pty every %d ms, as Wine's comm-event wait on a pty returns at\n"
                "     once; that polling is most of this figure. Wine 8's GetProcessTimes of another process\n"
                "     misses its running threads: go by the second line there)\n",
                velorin::kReceivePollMs);
    const SIZE_T idlePeak = Memory(velorin.Handle()).PeakWorkingSetSize;

    testkit::Scanner scanner;
    if (!scanner.Ready()) throw std::runtime_error("COM6 cannot be opened: link COM5 <-> COM6 first (scripts/bench.sh)");
    std::string expected;
    bool typed = true;
    for (int i = 0; i < kScans; ++i) {
        const std::string code = "49012345678" + std::to_string(10 + i);
        if (!scanner.SendAtBitRate(code + "\r", 9600)) throw std::runtime_error("writing to COM6 failed");
        expected += code + "\r\n";
        typed = notepad.WaitForText(expected) && typed;
    }
    const PROCESS_MEMORY_COUNTERS memory = Memory(velorin.Handle());
    std::printf("  peak working set: %.1f MiB after %d scans typed%s (%.1f MiB before them; %.1f MiB now)\n",
                MiB(memory.PeakWorkingSetSize), kScans, typed ? "" : " (NOT ALL TYPED RIGHT)", MiB(idlePeak),
                MiB(memory.WorkingSetSize));

    // Exit as a user ends it: 常駐終了 in the tray menu; timed from the Enter on that item. On its
    // way out Velorin writes its settings, removes its icon (and the icon's window), then closes
    // the port.
    HWND tray = testkit::TrayWindow(velorin.Id());
    if (!tray || !testkit::ChooseTrayMenuItem(velorin, tray, testkit::kTrayMenuExit)) {
        throw std::runtime_error("the tray menu does not show");
    }
    const double chosen = bench::Now();
    const unsigned long long settingsBefore = LastWrite(app.SettingsPath());
    double settingsWritten = -1;
    while (::IsWindow(tray) && bench::Now() - chosen < 20) {
        if (settingsWritten < 0 && LastWrite(app.SettingsPath()) != settingsBefore) settingsWritten = bench::Now();
        bench::PumpFor(0);
    }
    const double iconGone = bench::Now();
    const DWORD exitCode = velorin.WaitForExit(std::chrono::seconds(20));
    if (exitCode == STILL_ACTIVE) throw std::runtime_error("Velorin has not ended 20 s after 常駐終了");
    const double ended = bench::Now();
    std::printf("  exit, 常駐終了 chosen -> process ended: %.0f ms (exit code %lu; closing the port pauses 300 ms)\n",
                (ended - chosen) * 1000, static_cast<unsigned long>(exitCode));
    if (settingsWritten >= 0) {
        std::printf("    settings written after %.0f ms, icon gone after %.0f ms, process ended after %.0f ms\n",
                    (settingsWritten - chosen) * 1000, (iconGone - chosen) * 1000, (ended - chosen) * 1000);
    } else {
        std::printf("    icon gone after %.0f ms, process ended after %.0f ms\n", (iconGone - chosen) * 1000,
                    (ended - chosen) * 1000);
    }
    std::printf("    (removing a tray icon of our own takes %.0f ms on this system)\n", TrayIconRemoval());
    return 0;
}

}  // namespace

int main() { return bench::Main("velorin_bench", Run); }
