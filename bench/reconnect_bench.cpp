// The reader unplugged and plugged in again: Velorin resident on COM7 (the pty pair whose far end
// can vanish and return), notepad in front. Ten times: the reader vanishes, Velorin notices; the
// reader returns, and a scan is sent as soon as Velorin has the port open again. Figures: the
// time from the return to the port open (tray tooltip) and to the scan in notepad; and Velorin's
// CPU while the port is missing (it retries once a second). Then a port that is there but refuses
// its settings (COM5 with BitRate=0): Velorin's CPU and its message loop's longest answer while it
// retries. Then the reader that comes back under another number (FollowReader): Velorin's CPU
// with COM7 missing, FollowReader=0 against 1 (VELORIN_BENCH_MISSING_SECONDS each, default 60),
// and the time from the moved reader's arrival as COM5 (its device made through SetupAPI) to the
// port open and to its first scan in notepad. Arguments: the pty state folder (scripts/bench.sh
// passes it), then optionally "follow" to run only the last part. Prints figures; not a test.

#include "bench_support.h"

#include "notepad.h"
#include "port_device.h"
#include "pty_requests.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 10;
constexpr double kMissingSeconds = 10;

bool Connected(HWND tray) { return testkit::TrayHint(tray).find("接続中") != std::string::npos; }

// Velorin's main window answers WM_NULL once its thread handles messages again: the longest of
// those waits over `seconds`, asking every 20 ms.
double LongestAnswerMs(HWND window, double seconds) {
    double longest = 0;
    const double end = bench::Now() + seconds;
    while (bench::Now() < end) {
        const double asked = bench::Now();
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &result);
        longest = std::max(longest, (bench::Now() - asked) * 1000);
        bench::PumpFor(20);
    }
    return longest;
}

void RefusingPort() {
    testkit::VelorinApp app;
    testkit::SerialDeviceMapEntries ports({5});
    if (!app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=0\r\n")) {
        throw std::runtime_error("Velorin.exe cannot be copied from the shipped programs' folder");
    }
    testkit::ChildProcess velorin = app.Start();
    if (!testkit::AnswerMessageBox(velorin).shown) throw std::runtime_error("no start box for BitRate=0");
    HWND tray = nullptr;
    if (!testkit::WaitUntil([&] { return (tray = testkit::TrayWindow(velorin.Id())) != nullptr; },
                            std::chrono::seconds(20))) {
        throw std::runtime_error("Velorin does not come up");
    }
    HWND window = testkit::MainWindow(velorin);
    if (!window) throw std::runtime_error("no main window");
    bench::IdleFor(1);
    const double before = bench::ThreadCpuSeconds(velorin.Id());
    const double start = bench::Now();
    const double longest = LongestAnswerMs(window, kMissingSeconds + 1);
    const double wall = bench::Now() - start;
    const double cpu = bench::ThreadCpuSeconds(velorin.Id()) - before;
    std::printf("port that refuses its settings (COM5, BitRate=0) for %.0f s:\n", wall);
    std::printf("  Velorin's CPU %.3f s = %.2f %% of one core; its message loop's longest answer %.0f ms\n", cpu,
                cpu / wall * 100, longest);
    testkit::ChooseTrayMenuItem(velorin, tray, testkit::kTrayMenuExit);
    velorin.WaitForExit(std::chrono::seconds(20));
}

constexpr const char* kReaderId = "USB\\VID_0C2E&PID_0B61&REV_0100";
constexpr const char* kReaderName = "Velorin Bench Reader";

double MissingSeconds() {
    const char* text = std::getenv("VELORIN_BENCH_MISSING_SECONDS");
    const double seconds = text ? std::atof(text) : 60;
    return seconds > 0 ? seconds : 60;
}

// Velorin on COM7 with its device, notepad in front; `follow` is FollowReader.
struct FollowWorld {
    explicit FollowWorld(int follow) {
        com7 = std::make_unique<testkit::PortDevice>(7, kReaderId, kReaderName);
        if (!com7->Made()) throw std::runtime_error("the COM7 device cannot be made through SetupAPI");
        if (!app.Install("[COMPORT]\r\nPortNo=7\r\nFollowReader=" + std::to_string(follow) +
                         "\r\n[RX_DATA]\r\nAdd_CR=1\r\n")) {
            throw std::runtime_error("Velorin.exe cannot be copied from the shipped programs' folder");
        }
        if (!notepad.BringToFront()) throw std::runtime_error("notepad does not come to the front");
        velorin = std::make_unique<testkit::ChildProcess>(app.Start());
        if (!testkit::WaitUntil([&] { return (tray = testkit::TrayWindow(velorin->Id())) != nullptr; },
                                std::chrono::seconds(20)) ||
            !testkit::WaitUntil([&] { return Connected(tray); }, std::chrono::seconds(20))) {
            throw std::runtime_error("Velorin does not come up connected to COM7");
        }
    }
    ~FollowWorld() {
        if (HWND menuOwner = testkit::TrayWindow(velorin->Id())) {
            testkit::ChooseTrayMenuItem(*velorin, menuOwner, testkit::kTrayMenuExit);
        }
        velorin->WaitForExit(std::chrono::seconds(20));
        if (vanished) testkit::MakeReaderReturn();
    }
    // Returns once Velorin has seen the reader go: a port present then is beside the reader and
    // never followed, so the moved reader must arrive after it.
    void PullOutCom7() {
        if (!testkit::MakeReaderVanish()) throw std::runtime_error("the pty watcher does not answer (vanish)");
        vanished = true;
        com7->Unplug();
        if (!testkit::WaitUntil([&] { return !Connected(tray); }, std::chrono::seconds(20))) {
            throw std::runtime_error("Velorin does not notice COM7 pulled out: " + testkit::TrayHint(tray));
        }
    }
    void PlugBackCom7() {
        if (!testkit::MakeReaderReturn()) throw std::runtime_error("the pty watcher does not answer (return)");
        vanished = false;
        com7 = std::make_unique<testkit::PortDevice>(7, kReaderId, kReaderName);
    }

    testkit::VelorinApp app;
    testkit::Notepad notepad;
    std::unique_ptr<testkit::PortDevice> com7;
    std::unique_ptr<testkit::ChildProcess> velorin;
    HWND tray = nullptr;
    bool vanished = false;
};

void FollowingReader() {
    const double seconds = MissingSeconds();
    std::printf("reader under another number (FollowReader)\n");
    for (const int follow : {0, 1}) {
        FollowWorld world(follow);
        // Another kind of device present: each look finds a port, none of the reader's.
        testkit::PortDevice modem(3, "PCI\\VEN_8086&DEV_0001", "Bench Modem");
        world.PullOutCom7();
        bench::IdleFor(2);  // the first look after the change
        const double before = bench::ThreadCpuSeconds(world.velorin->Id());
        const double start = bench::Now();
        bench::IdleFor(seconds);
        const double wall = bench::Now() - start;
        const double cpu = bench::ThreadCpuSeconds(world.velorin->Id()) - before;
        std::printf("  COM7 missing for %.0f s, FollowReader=%d: Velorin's CPU %.3f s = %.2f %% of one core\n", wall,
                    follow, cpu, cpu / wall * 100);
    }

    FollowWorld world(1);
    std::vector<double> toOpen, toTyped;
    for (int round = 0; round < 5; ++round) {
        world.PullOutCom7();
        bench::IdleFor(0.3 + 0.13 * round);  // the arrival falls at varying points of the retry second
        testkit::PortDevice com5(5, kReaderId, kReaderName);
        const double arrived = bench::Now();
        if (!testkit::WaitUntil([&] { return testkit::TrayHint(world.tray) == "Velorin COM5 接続中"; },
                                std::chrono::seconds(20))) {
            throw std::runtime_error("Velorin does not follow the reader to COM5: " + testkit::TrayHint(world.tray));
        }
        const double opened = bench::Now();
        world.notepad.Clear();
        world.notepad.BringToFront();
        testkit::Scanner reader("\\\\.\\COM6");
        const std::string code = "59" + std::to_string(1000 + round);
        if (!reader.Send(code)) throw std::runtime_error("writing to COM6 failed");
        if (!testkit::WaitUntil([&] { return world.notepad.Text() == code + "\r\n"; }, std::chrono::seconds(10))) {
            throw std::runtime_error("the moved reader's scan was not typed: notepad holds " + world.notepad.Text());
        }
        const double typed = bench::Now();
        toOpen.push_back((opened - arrived) * 1000);
        toTyped.push_back((typed - arrived) * 1000);
        world.PlugBackCom7();
        if (!testkit::WaitUntil([&] { return testkit::TrayHint(world.tray) == "Velorin COM7 接続中"; },
                                std::chrono::seconds(20))) {
            throw std::runtime_error("Velorin does not go back to COM7");
        }
    }
    std::printf("  moved reader, 5 times: arrival as COM5 -> port open:       ");
    bench::PrintMilliseconds(bench::Summarize(toOpen));
    std::printf("\n  moved reader, 5 times: arrival as COM5 -> first typed scan: ");
    bench::PrintMilliseconds(bench::Summarize(toTyped));
    std::printf("\n");
}

int Run() {
    testkit::VelorinApp app;
    testkit::SerialDeviceMapEntries ports({7});
    if (!app.Install("[COMPORT]\r\nPortNo=7\r\nBitRate=9600\r\n[RX_DATA]\r\nAdd_CR=1\r\n")) {
        throw std::runtime_error("Velorin.exe cannot be copied from the shipped programs' folder");
    }
    testkit::Notepad notepad;
    if (!notepad.BringToFront()) throw std::runtime_error("notepad does not come to the front");
    testkit::ChildProcess velorin = app.Start();
    HWND tray = nullptr;
    if (!testkit::WaitUntil([&] { return (tray = testkit::TrayWindow(velorin.Id())) != nullptr; },
                            std::chrono::seconds(20)) ||
        !Connected(tray)) {
        throw std::runtime_error("Velorin does not come up connected to COM7");
    }

    std::vector<double> toOpen, toTyped;
    for (int round = 0; round < kRounds; ++round) {
        if (!testkit::MakeReaderVanish()) throw std::runtime_error("the pty watcher does not answer (vanish)");
        if (!testkit::WaitUntil([&] { return !Connected(tray); }, std::chrono::seconds(10))) {
            throw std::runtime_error("Velorin does not notice the reader has gone");
        }
        bench::IdleFor(0.3 + 0.07 * round);  // the return falls at varying points of the retry second
        if (!testkit::MakeReaderReturn()) throw std::runtime_error("the pty watcher does not answer (return)");
        const double returned = bench::Now();
        if (!testkit::WaitUntil([&] { return Connected(tray); }, std::chrono::seconds(10))) {
            throw std::runtime_error("Velorin does not open the returned port");
        }
        const double opened = bench::Now();
        notepad.Clear();
        notepad.BringToFront();
        testkit::Scanner reader("\\\\.\\COM8");
        const std::string code = "49" + std::to_string(1000 + round);
        if (!reader.Send(code)) throw std::runtime_error("writing to COM8 failed");
        if (!testkit::WaitUntil([&] { return notepad.Text() == code + "\r\n"; }, std::chrono::seconds(10))) {
            throw std::runtime_error("the scan after the return was not typed: notepad holds " + notepad.Text());
        }
        const double typed = bench::Now();
        toOpen.push_back((opened - returned) * 1000);
        toTyped.push_back((typed - returned) * 1000);
    }
    std::printf("reader unplugged and plugged in again, %d times (Velorin retries once a second)\n", kRounds);
    std::printf("  return -> port open again:        ");
    bench::PrintMilliseconds(bench::Summarize(toOpen));
    std::printf("\n  return -> first scan in notepad:  ");
    bench::PrintMilliseconds(bench::Summarize(toTyped));
    std::printf("\n");

    if (!testkit::MakeReaderVanish()) throw std::runtime_error("the pty watcher does not answer (vanish)");
    testkit::WaitUntil([&] { return !Connected(tray); }, std::chrono::seconds(10));
    const double before = bench::ThreadCpuSeconds(velorin.Id());
    const double start = bench::Now();
    bench::IdleFor(kMissingSeconds);
    const double wall = bench::Now() - start;
    const double cpu = bench::ThreadCpuSeconds(velorin.Id()) - before;
    std::printf("  port missing for %.0f s: Velorin's CPU %.3f s = %.2f %% of one core (summed over its threads)\n",
                wall, cpu, cpu / wall * 100);
    testkit::MakeReaderReturn();

    if (HWND menuOwner = testkit::TrayWindow(velorin.Id())) {
        testkit::ChooseTrayMenuItem(velorin, menuOwner, testkit::kTrayMenuExit);
    }
    velorin.WaitForExit(std::chrono::seconds(20));
    RefusingPort();
    FollowingReader();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) testkit::g_ptyState = argv[1];
    if (argc > 2 && std::string(argv[2]) == "follow") {
        return bench::Main("reconnect_bench", [] {
            FollowingReader();
            return 0;
        });
    }
    return bench::Main("reconnect_bench", Run);
}
