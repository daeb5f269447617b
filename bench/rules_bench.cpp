// Replacement rules by the thousand: what 0, 100 and 1,000 [REPLACE] rules cost Velorin at its
// start (process start to tray icon, on COM5), at one 追加 on the details page (the button's
// click handled, the rule in the list), and per scan shaped (a 100-byte code, in this process).
// Each count gets a fresh Velorin; figures are the median of the repetitions.

#include "bench_support.h"
#include "child_process.h"
#include "platform/text.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/app/window/velorin_settings.h"
#include "velorin/inigt/inigt.h"
#include "velorin_app.h"
#include "wait.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuleCounts[] = {0, 100, 1000};
constexpr int kStarts = 3;
constexpr int kAdds = 5;
constexpr int kShapings = 2000;

// The rules a shop with many item codes might keep: each a code of its own, most never found.
std::vector<velorin::TReplaceRuleText> Rules(int count) {
    std::vector<velorin::TReplaceRuleText> rules;
    for (int i = 0; i < count; ++i) rules.push_back({"ITEM" + std::to_string(10000 + i) + "<1D>", "{F" + std::to_string(i % 12 + 1) + "}"});
    return rules;
}

std::string Settings(int count) {
    std::string ini = "[COMPORT]\r\nPortNo=5\r\n[REPLACE]\r\n";
    int number = 1;
    for (const velorin::TReplaceRuleText& rule : Rules(count)) {
        ini += "Find" + std::to_string(number) + "=" + rule.Find + "\r\nType" + std::to_string(number) + "=" + rule.Type + "\r\n";
        ++number;
    }
    return ini;
}

double StartUpMs(const testkit::VelorinApp& app) {
    const double started = bench::Now();
    testkit::ChildProcess velorin = app.Start();
    double iconAt = -1;
    testkit::WaitUntil([&] {
        if (!testkit::HasTrayIcon(velorin.Id())) return false;
        iconAt = bench::Now();
        return true;
    }, std::chrono::seconds(60));
    if (iconAt < 0) throw std::runtime_error("Velorin shows no tray icon");
    return (iconAt - started) * 1000;
}

// The page's text boxes in the order they stand: the Find and Type boxes are the 8th and 9th.
constexpr size_t kFindBox = 7;
constexpr size_t kTypeBox = 8;

void SetText(HWND box, const std::string& text) {
    const std::wstring wide = plat::Utf8ToWide(text);
    ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// 追加 pressed kAdds times on the page of a Velorin holding `count` rules: each time from the
// click to its handler's return (a sent BM_CLICK returns once the page has handled it).
std::vector<double> AddTimesMs(const testkit::ChildProcess& velorin) {
    if (!testkit::ChooseTrayMenuItem(velorin, testkit::TrayWindow(velorin.Id()), testkit::kTrayMenuSetup)) {
        throw std::runtime_error("the tray menu does not show");
    }
    const HWND window = testkit::MainWindow(velorin);
    if (!testkit::WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; })) throw std::runtime_error("no settings window");
    ::PostMessageW(testkit::ChildWithText(window, "詳細設定…"), BM_CLICK, 0, 0);
    const HWND page = velorin.WaitForTopWindow(L"TfrmDetails", std::chrono::seconds(60));
    if (!page) throw std::runtime_error("the details page does not come");
    const HWND list = testkit::NthChild(page, L"ListBox", 0);
    const HWND add = testkit::ChildWithText(page, "追加");
    std::vector<double> times;
    for (int i = 0; i < kAdds; ++i) {
        const LRESULT before = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
        SetText(testkit::NthChild(page, L"Edit", kFindBox), "NEW" + std::to_string(i) + "<1D>");
        SetText(testkit::NthChild(page, L"Edit", kTypeBox), "{TAB}");
        const double start = bench::Now();
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutW(add, BM_CLICK, 0, 0, SMTO_NORMAL, 60000, &result)) throw std::runtime_error("追加 hung");
        const double end = bench::Now();
        if (::SendMessageW(list, LB_GETCOUNT, 0, 0) != before + 1) throw std::runtime_error("追加 added no rule");
        times.push_back((end - start) * 1000);
    }
    ::PostMessageW(testkit::ChildWithText(page, "キャンセル"), BM_CLICK, 0, 0);
    testkit::WaitUntil([&] { return !::IsWindow(page) || !::IsWindowVisible(page); });
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return times;
}

double ShapingMicroseconds(int count) {
    velorin::TShapingSettings file;
    file.Rules = Rules(count);
    const velorin::TScanShaping shaping = velorin::CheckShaping(file, {}).Shaping;
    // A GS1-like code of 100 bytes: digits and GS, two of the rules' finds in it.
    std::string scan = "]C1010491234567890410LOT42\x1D" "21SN0007ITEM10050\x1D" "ITEM10999\x1D";
    while (scan.size() < 100) scan += "0123456789";
    scan.resize(100);
    std::size_t typed = 0;
    const double start = bench::Now();
    for (int i = 0; i < kShapings; ++i) typed += velorin::KeysForBlock(scan, true, true, shaping).Keys.size();
    const double each = (bench::Now() - start) / kShapings * 1e6;
    if (typed == 0) throw std::runtime_error("nothing shaped");
    return each;
}

// What start-up does with the rules, in this process: the settings file read through the
// profile functions, the rules checked, the assembler told their finds.
double ReadingMs(const testkit::VelorinApp& app) {
    velorin::TIniGT ini(velorin::Win32IniSystem());
    ini.SetDefaultDir(velorin::TIniGTDefaultDir::ddNone);
    ini.SetFileName(plat::WideToAnsi(app.SettingsPath()));
    ini.SetFence(velorin::TIniGTFence::fnNone);
    ini.Loaded();
    const double start = bench::Now();
    const velorin::TVelorinSettings settings = velorin::LoadVelorinSettings(ini);
    const velorin::TShapingCheck check = velorin::CheckShaping(settings);
    velorin::TScanAssembler assembler{velorin::TScanLimits{}};
    assembler.KeepWhole(velorin::FindsOf(check.Shaping));
    return (bench::Now() - start) * 1000;
}

int Run() {
    const testkit::SerialDeviceMapEntries ports({5});
    std::printf("replacement rules: Velorin on COM5; each figure the median (and the slowest) of its runs\n");
    std::printf("  %6s  %22s  %16s  %22s  %18s\n", "rules", "start-up ms (3 runs)", "of it: reading ms", "追加 ms (5 presses)",
                "shaping us/scan");
    for (const int count : kRuleCounts) {
        testkit::VelorinApp app;
        if (!app.Install(Settings(count))) throw std::runtime_error("Velorin.exe cannot be copied");
        std::vector<double> starts;
        for (int run = 0; run < kStarts - 1; ++run) {
            starts.push_back(StartUpMs(app));  // the process ends with its ChildProcess
        }
        // The last start stays for the page.
        const double started = bench::Now();
        testkit::ChildProcess velorin = app.Start();
        if (!testkit::WaitUntil([&] { return testkit::HasTrayIcon(velorin.Id()); }, std::chrono::seconds(60))) {
            throw std::runtime_error("Velorin shows no tray icon");
        }
        starts.push_back((bench::Now() - started) * 1000);
        const bench::Summary start = bench::Summarize(starts);
        const bench::Summary add = bench::Summarize(AddTimesMs(velorin));
        std::printf("  %6d  %12.0f (max %5.0f)  %16.0f  %12.1f (max %5.1f)  %18.1f\n", count, start.median, start.max,
                    ReadingMs(app), add.median, add.max, ShapingMicroseconds(count));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main() { return bench::Main("rules_bench", Run); }
