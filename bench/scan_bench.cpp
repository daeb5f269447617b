// Scan to text: Velorin resident on COM5 (9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow
// control), Wine's notepad in front, a scanner on COM6 sending 13-digit codes byte by byte at the
// pace of a 9600 bit/s line, in two ways: with its own CR, and without (Velorin appends the CR,
// the setting for readers that send no suffix, where a code cut in two would show as two lines).
// For each code: the time from its last byte written to notepad holding the whole code and its
// line end, beside the wire time and the scan gap. The first way again with the scan journal on
// ([LOG] Journal=1), whose figures are to stay within the noise of the first. Before it, right
// after the second way, the second again with the scan shaped: the scanner sends a symbology
// identifier before the code, three replacement rules read it (one removes the identifier, two
// find nothing) and the suffix {ENTER} stands for Add_CR, so notepad gets the same keys; its
// figures are to stay within the noise of the second. Beside them, the shaping's own time for
// such a code (KeysForBlock), measured in this process.
// Last, several readers: Velorin with reader 1 on COM5 and reader 2 on COM7 ([COMPORT2]), their
// scanners (COM6, COM8) each sending a code with its CR at the same moment, round after round;
// beside it the same rounds with reader 1 alone. For each round: the last byte written (of either
// scanner) -> notepad holding every code of the round, whole on its line; the scans a second over
// the rounds; and the codes wrong, cut or interleaved.
// Needs the pty pairs COM5 <-> COM6 and COM7 <-> COM8 (scripts/bench.sh links them). Prints
// figures; not a test.

#include "bench_support.h"

#include "notepad.h"
#include "process_census.h"
#include "scanner.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin_app.h"
#include "wait.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <exception>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kCodes = 30;
constexpr int kBitRate = 9600;
constexpr double kCodeTimeoutSeconds = 10;

constexpr const char* kPortSettings =
    "[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n";

struct Way {
    const char* name;
    const char* receiveSettings;  // the [RX_DATA] section
    bool scannerSendsCR;
    const char* sentBefore = "";  // what the scanner sends before the code
};
const Way kWays[] = {
    // Velorin types the CR it receives as the Enter key; it adds no CR or LF of its own.
    {"the scanner's own CR", "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=0\r\n", true},
    // The scanner sends the digits alone; Velorin appends the CR once the line is quiet.
    {"CR appended by Velorin", "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=1\r\n", false},
    // The second way shaped: "]E0" (EAN-13's identifier) removed, the suffix for the CR.
    {"three rules and a suffix",
     "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=0\r\nSuffix={ENTER}\r\n"
     "[REPLACE]\r\nFind1=]E0\r\nType1=\r\nFind2=<1D>\r\nType2={TAB}\r\nFind3=<1E>\r\nType3=\r\n",
     false, "]E0"},
    // The first way with the scan journal on: a line per code, written once it is typed.
    {"the scanner's own CR, Journal=1", "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=0\r\n[LOG]\r\nJournal=1\r\n", true},
};

// An EAN-13 code, different for each `n`: a fixed prefix, five varying digits, the check digit.
std::string Ean13(int n) {
    char body[32];
    std::snprintf(body, sizeof body, "4901234%05d", (n * 7919 + 12345) % 100000);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (body[i] - '0') * (i % 2 ? 3 : 1);
    return std::string(body) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Polls notepad's edit control about every millisecond, the length first (cheap) and the text
// once the length is there. The time the text was first seen whole, or a negative number.
double WaitForTextFast(const testkit::Notepad& notepad, const std::string& expected, double timeoutSeconds) {
    const double deadline = bench::Now() + timeoutSeconds;
    while (bench::Now() < deadline) {
        const LRESULT length = ::SendMessageW(notepad.Edit(), WM_GETTEXTLENGTH, 0, 0);
        if (length >= static_cast<LRESULT>(expected.size())) {
            const double seenAt = bench::Now();
            if (notepad.Text() == expected) return seenAt;
            if (length > static_cast<LRESULT>(expected.size())) return -1;  // more than was sent
        }
        bench::PumpFor(1);
    }
    return -1;
}

// The lines in the journal's day files beside the copy's Velorin.ini.
std::size_t JournalLineCount(const testkit::VelorinApp& app) {
    const std::wstring ini = app.SettingsPath();
    const std::wstring log = ini.substr(0, ini.find_last_of(L'\\')) + L"\\log\\";
    std::size_t lines = 0;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((log + L"*.log").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        std::ifstream file((log + found.cFileName).c_str(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return lines;
}

void Measure(const Way& way) {
    testkit::VelorinApp app;
    if (!app.Install(std::string(kPortSettings) + way.receiveSettings)) {
        throw std::runtime_error("Velorin.exe cannot be copied from the shipped programs' folder");
    }
    testkit::Notepad notepad;
    if (!notepad.BringToFront()) throw std::runtime_error("notepad does not come to the front");
    testkit::ChildProcess velorin = app.Start();
    if (!testkit::WaitUntil([&] { return testkit::HasTrayIcon(velorin.Id()); }, std::chrono::seconds(20))) {
        throw std::runtime_error("Velorin shows no tray icon");
    }
    testkit::Scanner scanner;
    if (!scanner.Ready()) throw std::runtime_error("COM6 cannot be opened: link COM5 <-> COM6 first (scripts/bench.sh)");

    std::vector<double> afterLastByte, afterFirstByte;
    int wrong = 0;
    // Code 0 is a warm-up, not counted: the first string also finds and attaches to notepad.
    for (int i = 0; i <= kCodes; ++i) {
        if (::GetForegroundWindow() != notepad.Window()) notepad.BringToFront();
        notepad.Clear();
        const std::string code = Ean13(i);
        const double firstByte = bench::Now();
        if (!scanner.SendAtBitRate(way.sentBefore + code + (way.scannerSendsCR ? "\r" : ""), kBitRate)) {
            throw std::runtime_error("writing to COM6 failed");
        }
        const double lastByte = bench::Now();
        const double complete = WaitForTextFast(notepad, code + "\r\n", kCodeTimeoutSeconds);
        if (complete < 0) {
            ++wrong;
            std::printf("  code %d (%s): notepad holds \"%s\"\n", i, code.c_str(), notepad.Text().c_str());
            bench::IdleFor(1);  // lets a late rest arrive before the next code
            continue;
        }
        if (i > 0) {
            afterLastByte.push_back((complete - lastByte) * 1000);
            afterFirstByte.push_back((complete - firstByte) * 1000);
        }
        // A scanner is not triggered faster than this; Velorin is back to waiting for the port.
        bench::IdleFor(0.1);
    }

    // The yardstick: notepad's own time for the same characters, posted to it as character
    // messages (Velorin stays resident and idle meanwhile).
    std::vector<double> notepadOwn;
    for (int i = 1; i <= 10; ++i) {
        notepad.Clear();
        const std::string code = Ean13(i);
        const double start = bench::Now();
        notepad.PostCharacters(code + "\r");
        const double complete = WaitForTextFast(notepad, code + "\r\n", kCodeTimeoutSeconds);
        if (complete > 0) notepadOwn.push_back((complete - start) * 1000);
    }
    const bench::Summary own = bench::Summarize(notepadOwn);

    const size_t wire = std::strlen(way.sentBefore) + Ean13(0).size() + (way.scannerSendsCR ? 1 : 0);
    std::printf("scan to text, %s: %d codes of 13 digits at %d bit/s, Velorin on COM5 (8N1, no flow control), "
                "notepad in front\n",
                way.name, kCodes, kBitRate);
    std::printf("  last byte written -> notepad holds code and line end: ");
    bench::PrintMilliseconds(bench::Summarize(afterLastByte));
    std::printf("\n  first byte written -> same:                          ");
    bench::PrintMilliseconds(bench::Summarize(afterFirstByte));
    std::printf("\n  beside them: wire time of one code %.1f ms (%zu characters x 10 bits / %d bit/s), scan gap %d ms\n",
                testkit::WireSeconds(wire, kBitRate) * 1000, wire, kBitRate, velorin::kDefaultScanGapMs);
    std::printf("  notepad's own time for the 14 characters (as character messages): median %.1f ms; "
                "scan gap + 1.25 x that = %.1f ms\n",
                own.median, velorin::kDefaultScanGapMs + 1.25 * own.median);
    std::printf("  codes cut, typed wrong or not at all: %d of %d\n", wrong, kCodes + 1);

    if (HWND tray = testkit::TrayWindow(velorin.Id())) testkit::ChooseTrayMenuItem(velorin, tray, testkit::kTrayMenuExit);
    velorin.WaitForExit(std::chrono::seconds(20));
    if (std::strstr(way.receiveSettings, "Journal=1")) {
        std::printf("  journal lines written (a code a line, and the port's opening): %zu\n", JournalLineCount(app));
    }
}

// KeysForBlock's time for one code as the shaped way's scanner sends it, with its rules and
// suffix, and with none: microseconds a scan, the median of runs of many scans.
void MeasureShaping() {
    velorin::TScanShaping shaped;
    shaped.Rules = {{"]E0", ""}, {"\x1D", "{TAB}"}, {"\x1E", ""}};
    shaped.Suffix = "{ENTER}";
    velorin::TScanShaping plain;
    plain.AddCR = true;
    constexpr int kScansPerRun = 2000;
    for (const auto& [name, shaping] : {std::pair{"three rules and a suffix", shaped}, std::pair{"none", plain}}) {
        std::vector<double> perScan;
        std::size_t keys = 0;
        for (int run = 0; run < 15; ++run) {
            const double start = bench::Now();
            for (int i = 0; i < kScansPerRun; ++i) {
                keys += velorin::KeysForBlock("]E0" + Ean13(i), true, true, shaping).Keys.size();
            }
            perScan.push_back((bench::Now() - start) * 1e6 / kScansPerRun);
        }
        std::printf("shaping a scanned code's keys (KeysForBlock), %s: median %.2f us a code (%zu keys made)\n", name,
                    bench::Summarize(perScan).median, keys);
    }
}

// Whether notepad holds exactly `codes`, each on a line of its own, in any order.
bool HoldsCodes(const testkit::Notepad& notepad, const std::set<std::string>& codes) {
    const std::string text = notepad.Text();
    if (!text.ends_with("\r\n")) return false;
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.insert(line);
    }
    return lines == codes;
}

// Rounds of codes sent together by `readers` scanners (1 or 2), each reader's own port.
void MeasureTogether(int readers) {
    constexpr int kRounds = 30;
    testkit::VelorinApp app;
    std::string settings = std::string(kPortSettings) + "[RX_DATA]\r\nAdd_CR=0\r\n";
    if (readers == 2) settings += "[COMPORT2]\r\nPortNo=7\r\n[RX_DATA2]\r\nAdd_CR=0\r\n";
    if (!app.Install(settings)) throw std::runtime_error("Velorin.exe cannot be copied from the shipped programs' folder");
    testkit::Notepad notepad;
    if (!notepad.BringToFront()) throw std::runtime_error("notepad does not come to the front");
    testkit::ChildProcess velorin = app.Start();
    if (!testkit::WaitUntil([&] { return testkit::HasTrayIcon(velorin.Id()); }, std::chrono::seconds(20))) {
        throw std::runtime_error("Velorin shows no tray icon");
    }
    testkit::Scanner first("\\\\.\\COM6"), second("\\\\.\\COM8");
    if (!first.Ready() || (readers == 2 && !second.Ready())) throw std::runtime_error("COM6 or COM8 cannot be opened");
    bench::IdleFor(1);  // both ports opened
    // What the open ports cost while nothing comes: threads, handles, processor time over 3 s.
    const int threads = testkit::ThreadCount(velorin.Id());
    const DWORD handles = testkit::HandleCount(velorin.Handle());
    const double cpuBefore = bench::ThreadCpuSeconds(velorin.Id());
    bench::IdleFor(3);
    const double idleCpuMs = (bench::ThreadCpuSeconds(velorin.Id()) - cpuBefore) * 1000;
    std::vector<double> afterLastByte;
    double busy = 0;
    int wrong = 0;
    for (int round = 0; round <= kRounds; ++round) {
        if (::GetForegroundWindow() != notepad.Window()) notepad.BringToFront();
        notepad.Clear();
        const std::string a = Ean13(round), b = Ean13(round + 500);
        double lastA = 0, lastB = 0;
        const double start = bench::Now();
        std::thread other;
        if (readers == 2) other = std::thread([&] {
            second.SendAtBitRate(b + "\r", kBitRate);
            lastB = bench::Now();
        });
        first.SendAtBitRate(a + "\r", kBitRate);
        lastA = bench::Now();
        if (other.joinable()) other.join();
        std::set<std::string> codes{a};
        if (readers == 2) codes.insert(b);
        double complete = -1;
        const double deadline = bench::Now() + kCodeTimeoutSeconds;
        while (bench::Now() < deadline) {
            if (HoldsCodes(notepad, codes)) {
                complete = bench::Now();
                break;
            }
            bench::PumpFor(1);
        }
        if (complete < 0) {
            ++wrong;
            std::printf("  round %d: notepad holds \"%s\"\n", round, notepad.Text().c_str());
            bench::IdleFor(1);
            continue;
        }
        if (round > 0) {  // round 0 warms up
            afterLastByte.push_back((complete - std::max(lastA, lastB)) * 1000);
            busy += complete - start;
        }
        bench::IdleFor(0.1);
    }
    std::printf("scan to text, %s: %d rounds of %d code%s of 13 digits with CR at %d bit/s%s\n",
                readers == 2 ? "two readers sending together" : "one reader alone", kRounds, readers,
                readers == 2 ? "s" : "", kBitRate, readers == 2 ? " (COM5 and COM7 at the same moment)" : " (COM5)");
    std::printf("  last byte written -> notepad holds the round's codes and line ends: ");
    bench::PrintMilliseconds(bench::Summarize(afterLastByte));
    std::printf("\n  scans a second, first byte -> all typed, over the rounds: %.1f\n",
                busy > 0 ? readers * static_cast<double>(afterLastByte.size()) / busy : 0.0);
    std::printf("  rounds with a code wrong, cut, interleaved or missing: %d of %d\n", wrong, kRounds + 1);
    // Wine 8 answers no handle count for another process (0).
    const std::string handleText = handles ? std::to_string(handles) + " handles" : "handles not told here";
    std::printf("  idle, %d open port%s: %d threads, %s, %.1f ms of processor time in 3 s\n", readers,
                readers == 2 ? "s" : "", threads, handleText.c_str(), idleCpuMs);
    if (HWND tray = testkit::TrayWindow(velorin.Id())) testkit::ChooseTrayMenuItem(velorin, tray, testkit::kTrayMenuExit);
    velorin.WaitForExit(std::chrono::seconds(20));
}

int Run() {
    for (const Way& way : kWays) Measure(way);
    MeasureShaping();
    MeasureTogether(1);
    MeasureTogether(2);
    return 0;
}

}  // namespace

int main() { return bench::Main("scan_bench", Run); }
