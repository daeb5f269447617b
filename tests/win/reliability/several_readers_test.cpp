// Two readers in one Velorin ([COMPORT] and [COMPORT2]): reader 1 on COM5 (its scanner writes
// COM6), reader 2 on COM7 (its scanner writes COM8, whose pair can be unplugged). Their scans
// come on one road: each typed whole with its own reader's suffix, none inside another, and one
// reader's life (unplugged, back) never holds the other up.

#include "notepad.h"
#include "pty_requests.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testkit;

// A short gap: the codes of one scanner, 150 ms apart, are scans of their own. (The pty's relay,
// starved on a busy machine, has been seen to hand on two codes 60 ms apart in one read: one scan
// by the gap, as a reader's driver would make it.)
const std::string kTwoReaders =
    "[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_CR=1\r\nScanGap=20\r\nSuffix=-a\r\n"
    "[COMPORT2]\r\nPortNo=7\r\n[RX_DATA2]\r\nAdd_CR=1\r\nScanGap=20\r\nSuffix=-b\r\n";
constexpr const char* kBothConnected = "Velorin\n1: COM5 接続中\n2: COM7 接続中";
constexpr const char* kSecondWaiting = "Velorin\n1: COM5 接続中\n2: COM7 未接続 (接続を待っています)";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// `count` lines, the last one ended: no scan is being typed.
bool HoldsLines(const Notepad& notepad, std::size_t count) {
    const std::string text = notepad.Text();
    return Lines(text).size() >= count && text.ends_with("\r\n");
}

std::string Code(char reader, int number) {
    char code[8];
    std::snprintf(code, sizeof code, "%c%03d", reader, number);
    return code;
}

// Sends `count` codes, one a scan, `pause` apart.
void SendCodes(const char* device, char reader, int count, std::chrono::milliseconds pause) {
    Scanner scanner(device);
    for (int i = 0; i < count; ++i) {
        scanner.Send(Code(reader, i));
        std::this_thread::sleep_for(pause);
    }
}

class SeveralReaders : public ::testing::Test {
protected:
    void Start(const std::string& ini) {
        ASSERT_TRUE(app.Install(ini));
        ASSERT_TRUE(notepad.BringToFront());
        process.emplace(app.Start());
        ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }));
    }
    void TearDown() override {
        if (process) process->Terminate();
        if (vanished) EXPECT_TRUE(MakeReaderReturn());
    }
    // Every line a code of reader 'A' or 'B' with that reader's suffix; each reader's codes in
    // the order sent. Returns how many lines.
    static std::size_t ExpectWholeLinesInOrder(const std::string& text) {
        const std::regex line("([AB])(\\d{3})-([ab])");
        std::map<char, int> next{{'A', 0}, {'B', 0}};
        std::size_t count = 0;
        for (const std::string& each : Lines(text)) {
            std::smatch match;
            ++count;
            if (!std::regex_match(each, match, line)) {
                ADD_FAILURE() << "not a whole code: " << each;
                continue;
            }
            const char reader = match[1].str()[0];
            EXPECT_EQ(match[3].str()[0], reader == 'A' ? 'a' : 'b') << "another reader's suffix: " << each;
            EXPECT_EQ(std::stoi(match[2].str()), next[reader]) << each;
            next[reader] = std::stoi(match[2].str()) + 1;
        }
        return count;
    }

    VelorinApp app;
    Notepad notepad;
    std::optional<ChildProcess> process;
    HWND tray = nullptr;
    bool vanished = false;
};

TEST_F(SeveralReaders, BothSendingAtOnceEachScanIsTypedWholeWithItsReadersSuffix) {
    ASSERT_NO_FATAL_FAILURE(Start(kTwoReaders));
    ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kBothConnected; })) << TrayHint(tray);
    std::thread first(SendCodes, "\\\\.\\COM6", 'A', 50, std::chrono::milliseconds(150));
    std::thread second(SendCodes, "\\\\.\\COM8", 'B', 50, std::chrono::milliseconds(150));
    first.join();
    second.join();
    EXPECT_TRUE(WaitUntil([&] { return HoldsLines(notepad, 100); }, std::chrono::seconds(60)))
        << Lines(notepad.Text()).size();
    ::Sleep(300);  // nothing more comes
    EXPECT_EQ(ExpectWholeLinesInOrder(notepad.Text()), 100u) << notepad.Text();
}

TEST_F(SeveralReaders, OneUnpluggedAndBackHoldsTheOtherUpInNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(kTwoReaders));
    ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kBothConnected; })) << TrayHint(tray);
    // Reader 1 scans all along, while reader 2 goes and comes back: four scans a second, a fast
    // hand. (100 ms apart, in the emulated i686 machine, starved while reader 2's pty pair was
    // made again, four codes once came within one gap: one scan by the gap, as a reader's driver
    // would make it. The pty logs of a failed run say whether the relay bunched them.)
    std::thread first(SendCodes, "\\\\.\\COM6", 'A', 40, std::chrono::milliseconds(250));
    ASSERT_TRUE(MakeReaderVanish());
    vanished = true;
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kSecondWaiting; })) << TrayHint(tray);
    ASSERT_TRUE(MakeReaderReturn());
    vanished = false;
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kBothConnected; })) << TrayHint(tray);
    first.join();
    EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a message box came up";
    EXPECT_TRUE(WaitUntil([&] { return HoldsLines(notepad, 40); }, std::chrono::seconds(30)));
    // Reader 2 reopened: its scan is typed.
    Scanner second("\\\\.\\COM8");  // open until its code is typed, as a reader's port is
    ASSERT_TRUE(second.Send("B000"));
    EXPECT_TRUE(WaitUntil([&] { return HoldsLines(notepad, 41); }));
    EXPECT_EQ(ExpectWholeLinesInOrder(notepad.Text()), 41u) << notepad.Text();
}

// A file as Velorin writes it, with one reader or with two, is left byte for byte by the save at
// exit.
TEST_F(SeveralReaders, AFileAsVelorinWritesItIsUnchangedByASave) {
    const std::string readerOne =
        "[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n"
        "FollowReader=0\r\nReaderHardwareId=\r\nReaderDescription=\r\n"
        "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=1\r\nScanGap=50\r\nNotation=1\r\nPrefix=\r\nSuffix=\r\nEncoding=0\r\n"
        "[OUTPUT]\r\nMethod=0\r\nHoldModifiers=0\r\n"
        "[LOG]\r\nJournal=0\r\nJournalFolder=\r\nJournalDays=31\r\n";
    const std::string readerTwo =
        "[COMPORT2]\r\nPortNo=7\r\nBitRate=9600\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n"
        "FollowReader=0\r\nReaderHardwareId=\r\nReaderDescription=\r\n"
        "[RX_DATA2]\r\nAdd_LF=0\r\nAdd_CR=1\r\nScanGap=50\r\nNotation=1\r\nPrefix=\r\nSuffix=-b\r\nEncoding=0\r\n"
        "[REPLACE2]\r\nFind1=X\r\nType1=Y\r\n";
    for (const std::string& file : {readerOne, readerOne + readerTwo}) {
        ASSERT_NO_FATAL_FAILURE(Start(file));
        ASSERT_TRUE(ChooseTrayMenuItem(*process, tray, kTrayMenuExit));
        EXPECT_EQ(process->WaitForExit(std::chrono::seconds(20)), 0u);
        process.reset();
        EXPECT_EQ(app.SettingsFile(), file);
    }
}

// The last child button of `window` with that caption (the page has a 追加 for its rules too).
HWND LastButton(HWND window, const std::string& caption) {
    const std::vector<std::string> texts = ChildTexts(window, L"Button");
    for (std::size_t i = texts.size(); i-- > 0;) {
        if (texts[i] == caption) return NthChild(window, L"Button", i);
    }
    return nullptr;
}

// Reader 2 added on the details page as a person does: 追加, its suffix and CR, OK; its scans are
// typed from then on with its own suffix, reader 1's with none, and Velorin.ini holds it.
TEST_F(SeveralReaders, TheDetailsPageAddsAReaderWhoseScansAreTyped) {
    SerialDeviceMapEntries ports({5, 7});
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_CR=1\r\n"));
    ASSERT_TRUE(ChooseTrayMenuItem(*process, tray, kTrayMenuSetup));
    HWND window = MainWindow(*process);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }));
    ::PostMessageW(ChildWithText(window, "詳細設定…"), BM_CLICK, 0, 0);
    HWND page = process->WaitForTopWindow(L"TfrmDetails");
    ASSERT_NE(page, nullptr);
    HWND add = LastButton(page, "追加");
    ASSERT_NE(add, nullptr);
    ::SendMessageW(add, BM_CLICK, 0, 0);
    // Reader 2 is picked, on a port reader 1 does not have: COM5 is not offered; COM7 is picked.
    HWND portList = NthChild(page, L"ComboBox", 0);
    ASSERT_NE(portList, nullptr);
    EXPECT_EQ(::SendMessageW(portList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"COM5")),
              CB_ERR);
    ASSERT_TRUE(PickItem(portList, "COM7")) << ChildTexts(page, L"ComboBox").front();
    constexpr std::size_t kSuffixBox = 6;  // the page's text boxes in the order they stand
    ::SendMessageW(NthChild(page, L"Edit", kSuffixBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-b"));
    ::SendMessageW(LastButton(page, "CR(0DH)付加"), BM_CLICK, 0, 0);
    ::PostMessageW(ChildWithText(page, "OK"), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(page) || ::IsWindowVisible(page) == FALSE; }));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));

    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kBothConnected; })) << TrayHint(tray);
    ASSERT_TRUE(notepad.BringToFront());
    Scanner second("\\\\.\\COM8"), first("\\\\.\\COM6");  // open until their codes are typed
    ASSERT_TRUE(second.Send("B000"));
    EXPECT_TRUE(notepad.WaitForText("B000-b\r\n")) << notepad.Text();
    ASSERT_TRUE(first.Send("A000"));
    EXPECT_TRUE(notepad.WaitForText("B000-b\r\nA000\r\n")) << notepad.Text();
    const std::string file = app.SettingsFile();
    EXPECT_NE(file.find("[COMPORT2]\r\nPortNo=7\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Add_CR=1"), file.rfind("Add_CR=1")) << "reader 2's CR too: " << file;
    EXPECT_NE(file.find("Suffix=-b"), std::string::npos) << file;
}

}  // namespace
