// Velorin end to end: the real program in a folder of its own with its own Velorin.ini, a socat
// pty pair linked as COM5 <-> COM6 (the scanner writes to COM6), and Wine's notepad as the
// application that has the focus.

#include "caption_fit.h"
#include "child_process.h"
#include "notepad.h"
#include "platform/text.h"
#include "platform/unique_handle.h"
#include "scanner.h"
#include "screen_picture.h"
#include "velorin_app.h"
#include "velorin_version.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace testkit;

class VelorinTest : public ::testing::Test {
protected:
    void Install(const std::string& ini) { ASSERT_TRUE(app.Install(ini)); }
    ChildProcess Start() { return app.Start(); }
    std::string SettingsFile() const { return app.SettingsFile(); }

    VelorinApp app;
};

TEST_F(VelorinTest, TypesScannedCodesIntoTheFocusedApplication) {
    Install("[COMPORT]\r\nPortNo=5\r\n");
    Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ChildProcess velorin = Start();
    HWND window = MainWindow(velorin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    ASSERT_TRUE(WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));

    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());
    std::string expected;
    struct Code {
        std::string bytes;  // as the scanner sends them (Shift-JIS)
        std::string text;   // what notepad then shows (UTF-8)
    };
    const Code codes[] = {
        {"4901234567894\r", "4901234567894\r\n"},
        {"+abc{TAB}x\r", "Abc\tx\r\n"},
        {"\x8A\xBF\x8E\x9A\xB1\r", "漢字ｱ\r\n"},
    };
    for (const Code& code : codes) {
        ASSERT_TRUE(scanner.Send(code.bytes));
        expected += code.text;
        EXPECT_TRUE(notepad.WaitForText(expected)) << "after '" << code.bytes << "' notepad holds '" << notepad.Text() << "'";
    }

    // Closing the hidden window ends the program, which writes all eight keys.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    const std::string settings = SettingsFile();
    for (const char* line : {"PortNo=5", "BitRate=9600", "CharSize=8", "ParityBit=0", "StopBit=0", "FlowControl=5",
                             "Add_LF=0", "Add_CR=0"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

TEST_F(VelorinTest, ABadCountIsShownAndTheNextCodeIsTypedNormally) {
    Install("[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_CR=1\r\n");
    Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ChildProcess velorin = Start();
    ASSERT_NE(MainWindow(velorin), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));

    Scanner scanner;
    ASSERT_TRUE(scanner.Send("12{TAB x}34"));
    const AnsweredBox box = AnswerMessageBox(velorin);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "'x' は整数ではありません");
    EXPECT_EQ(box.caption, "Velorin");
    ASSERT_TRUE(notepad.BringToFront());
    ASSERT_TRUE(scanner.Send("56"));
    EXPECT_TRUE(notepad.WaitForText("1256\r\n")) << notepad.Text();
}

TEST_F(VelorinTest, AMissingPortIsReportedAndVelorinStaysResident) {
    Install("[COMPORT]\r\nPortNo=9\r\n");
    ChildProcess velorin = Start();
    const AnsweredBox box = AnswerMessageBox(velorin);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, "PortOpenError!!(Line:248)");
    EXPECT_EQ(box.text.rfind("COM9 ポートは現在存在しません。\r", 0), 0u) << box.text;
    EXPECT_TRUE(WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(500)), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(VelorinTest, ASettingThePortRefusesIsNamedFirstInTheStartBoxAndInTheTray) {
    // The port is there: the box's first line is the serial component's message for the setting
    // it refuses, the port is not called missing, and the tray says the settings were refused.
    struct Case {
        const char* setting;
        const char* firstLine;
    };
    const Case cases[] = {
        {"BitRate=0", "通信速度の設定でエラーが発生しました"},
        {"CharSize=9", "通信ビット数の設定でエラーが発生しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Install(std::string("[COMPORT]\r\nPortNo=5\r\n") + c.setting + "\r\n");
        ChildProcess velorin = Start();
        const AnsweredBox box = AnswerMessageBox(velorin);
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.caption, "PortOpenError!!(Line:248)");
        EXPECT_EQ(box.text.substr(0, box.text.find('\r')), c.firstLine) << box.text;
        EXPECT_EQ(box.text.find("存在しません"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("COM5"), std::string::npos) << box.text;
        HWND tray = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(velorin.Id())) != nullptr; }));
        EXPECT_EQ(TrayHint(tray), "Velorin COM5 未接続 (ポートが設定を受け付けません)");
    }
}

TEST_F(VelorinTest, TheIconShowsTheSettingsWindowWhereReceivedDataGoesToTheReceiveBox) {
    SerialDeviceMapEntries ports({5, 7});
    Install("[COMPORT]\r\nPortNo=5\r\nBitRate=4800\r\nParityBit=0\r\nStopBit=2\r\nFlowControl=2\r\n"
            "[RX_DATA]\r\nAdd_CR=1\r\n");
    ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    // The six lists show the settings read from the file.
    EXPECT_EQ(ChildTexts(window, L"ComboBox"),
              (std::vector<std::string>{"COM5", "4800", "8", "なし", "2", "XON/XOFF"}));
    HWND addCR = ChildWithText(window, "CR(0DH)付加");
    ASSERT_NE(addCR, nullptr);
    EXPECT_EQ(::SendMessageW(addCR, BM_GETCHECK, 0, 0), BST_CHECKED);

    // While the window is shown, received data goes into the receive box.
    Scanner scanner;
    ASSERT_TRUE(scanner.Send("AB"));
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> boxes = ChildTexts(window, L"Edit");
        return !boxes.empty() && boxes.front() == "AB\r\n";
    })) << (ChildTexts(window, L"Edit").empty() ? "no receive box" : ChildTexts(window, L"Edit").front());
    ::Sleep(300);
    SaveWindowPicture(window, "VELORIN_SCREENSHOT");

    // The close box hides it; Velorin stays resident.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(300)), static_cast<DWORD>(STILL_ACTIVE));
}

// Every caption of the settings window is whole in the font the window really got. The receive
// box's caption alone keeps its designed size; the port labels grow to the right, so they must
// still end before the lists they name.
TEST_F(VelorinTest, EveryCaptionOfTheSettingsWindowIsWhole) {
    SerialDeviceMapEntries ports({5});
    Install("[COMPORT]\r\nPortNo=5\r\n");
    ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    const std::vector<CaptionFit> fits = MeasureCaptionsOf(window);
    std::vector<std::string> measured;
    for (const CaptionFit& fit : fits) {
        const std::string text = plat::WideToUtf8(fit.text);
        measured.push_back(text);
        if (text.rfind("↑受信確認ボックス", 0) == 0) continue;  // fixed size, word wrap
        EXPECT_TRUE(fit.Fits()) << Describe(fit);
    }
    for (const char* text : {"ポート名", "ビット/秒", "データビット", "パリティ", "ストップビット", "フロー制御",
                             "CR(0DH)付加", "LF(0AH)付加", "詳細設定…", "閉じてタスクトレイへ常駐",
                             "2017/09/09 Ver" VELORIN_VERSION_TEXT " -->more"}) {
        EXPECT_NE(std::find(measured.begin(), measured.end(), text), measured.end()) << text << " was not measured";
    }

    HWND firstList = NthChild(window, L"ComboBox", 0);
    ASSERT_NE(firstList, nullptr);
    RECT list;
    ::GetWindowRect(firstList, &list);
    for (const char* text : {"ポート名", "ビット/秒", "データビット", "パリティ", "ストップビット", "フロー制御"}) {
        RECT label{};
        ::GetWindowRect(ChildWithText(window, text), &label);
        EXPECT_LT(label.right, list.left) << text;
    }
    ::PostMessageW(window, WM_CLOSE, 0, 0);
}

// "常駐終了" while a long block is still being typed: typing stops, the program ends cleanly,
// its icon goes and the settings file is written.
TEST_F(VelorinTest, ExitFromTheTrayMenuEndsCleanlyEvenWhileTyping) {
    Install("[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_LF=1\r\n");
    Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ChildProcess velorin = Start();
    HWND tray = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(velorin.Id())) != nullptr; }));

    Scanner scanner;
    ASSERT_TRUE(scanner.Send(ScanThatTypesForAnHour()));
    ASSERT_TRUE(WaitUntil([&] { return notepad.Text().size() >= 5; }));
    ASSERT_TRUE(ChooseTrayMenuItem(velorin, tray, kTrayMenuExit));

    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_FALSE(HasTrayIcon(velorin.Id()));
    const std::string settings = SettingsFile();
    EXPECT_NE(settings.find("Add_LF=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("FlowControl=5"), std::string::npos) << settings;
    // Velorin has ended: what notepad still takes was posted before the exit and waits in its
    // queue, which a slow machine's notepad may take a while to work through. Once its text has
    // stood still for a second, it stays as it is.
    size_t typed = notepad.Text().size();
    const auto stoodStill = [&] {
        const size_t before = notepad.Text().size();
        ::Sleep(static_cast<DWORD>(OnThisRunner(std::chrono::milliseconds(1000)).count()));
        typed = notepad.Text().size();
        return typed == before;
    };
    ASSERT_TRUE(WaitUntil(stoodStill, std::chrono::seconds(30)));
    ::Sleep(300);
    EXPECT_EQ(notepad.Text().size(), typed) << "typing went on after the exit";
    EXPECT_LT(typed, 100000u);
}

TEST_F(VelorinTest, PicksInTheListsChangeThePortAtOnceAndTheCloseButtonSaves) {
    SerialDeviceMapEntries ports({5, 7});
    Install("[COMPORT]\r\nPortNo=5\r\n");
    ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    // Another port: Velorin listens on COM7 at once, and what comes there shows in the box.
    ASSERT_TRUE(PickItem(NthChild(window, L"ComboBox", 0), "COM7"));
    Scanner farEnd("\\\\.\\COM8");
    ASSERT_TRUE(farEnd.Ready());
    EXPECT_TRUE(WaitUntil([&] {
        farEnd.Send("7");
        const std::vector<std::string> boxes = ChildTexts(window, L"Edit");
        return !boxes.empty() && boxes.front().find('7') != std::string::npos;
    })) << "nothing arrived on COM7";
    ASSERT_TRUE(PickItem(NthChild(window, L"ComboBox", 1), "14400"));

    // The close button re-opens the port, writes the file and hides the window.
    HWND closeButton = ChildWithText(window, "閉じてタスクトレイへ常駐");
    ASSERT_NE(closeButton, nullptr);
    ::PostMessageW(closeButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));
    ASSERT_TRUE(WaitUntil([&] { return SettingsFile().find("Add_CR") != std::string::npos; }));
    const std::string settings = SettingsFile();
    for (const char* line : {"PortNo=7", "BitRate=14400", "CharSize=8", "ParityBit=0", "StopBit=0", "FlowControl=5",
                             "Add_LF=0", "Add_CR=0"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

TEST_F(VelorinTest, ReloadButtonAndTheEndOfTheSession) {
    SerialDeviceMapEntries ports({5, 7});
    Install("[COMPORT]\r\nPortNo=5\r\n");
    ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    // The reload button (the one push button without text) lands in the port list, which then
    // shows the device list in place of the receive box.
    HWND reload = nullptr;
    for (size_t i = 0; HWND button = NthChild(window, L"Button", i); ++i) {
        if (::GetWindowTextLengthW(button) == 0) reload = button;
    }
    ASSERT_NE(reload, nullptr);
    ::PostMessageW(reload, BM_CLICK, 0, 0);
    HWND deviceList = NthChild(window, L"ListBox", 0);
    ASSERT_NE(deviceList, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(deviceList) != FALSE; }));
    EXPECT_EQ(ChildTexts(window, L"ComboBox").front(), "COM5");

    // The end of the session while the window is shown, a box ticked in it. Asked and called off
    // by another program: nothing changes. Then it ends: never refused, and the box is saved.
    HWND addCr = ChildWithText(window, "CR(0DH)付加");
    ASSERT_NE(addCr, nullptr);
    ::SendMessageW(addCr, BM_CLICK, 0, 0);
    EXPECT_TRUE(EndOfSessionCalledOff(velorin));
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(0)), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(SettingsFile(), "[COMPORT]\r\nPortNo=5\r\n");
    const SessionEnd end = EndTheSession(velorin);
    ASSERT_TRUE(end.granted);
    std::printf("the end of the session, the settings window shown, handled in %.1f ms\n", end.handledMs);
    const std::string settings = SettingsFile();
    for (const char* line : {"PortNo=5\r\n", "Add_LF=0\r\n", "Add_CR=1\r\n"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

}  // namespace
