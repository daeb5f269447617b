// A reader without a serial number moved to another USB socket comes back under another COM
// number. With FollowReader=1 Velorin follows it when exactly one port of that kind has arrived
// since it went, makes no guess among two, leaves alone the look-alikes (scales, displays on the
// same chip) that were there beside it, and goes back to the configured number when the reader's
// kind of device is there again. The devices are made through SetupAPI (class Ports) with their
// serial device map entries; the configured COM7 is the pty pair whose far end vanishes on
// request, the moved reader's COM5 is the other pair (its far end COM6). Either end of that pair
// can carry a device: a test that needs two openable ports besides COM7 uses COM5 and COM6, the
// one written through the other. Wine lets a second program open a COM port that is a pty while
// another holds it (no access denied), so a port held elsewhere is not made here: the native
// tables of reader_follow hold that rule.

#include "notepad.h"
#include "port_device.h"
#include "pty_requests.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace testkit;

constexpr const char* kReaderId = "USB\\VID_0C2E&PID_0B61&REV_0100";
constexpr const char* kReaderName = "Velorin Test Reader";
constexpr const char* kOnCom7 = "Velorin COM7 接続中";
constexpr const char* kOnCom5 = "Velorin COM5 接続中";
constexpr const char* kOnCom6 = "Velorin COM6 接続中";
constexpr const char* kWaitingForCom7 = "Velorin COM7 未接続 (接続を待っています)";
constexpr const char* kCom7Refusing = "Velorin COM7 未接続 (ポートが設定を受け付けません)";
constexpr const char* kSeveralReaders = "Velorin COM7 未接続 (同じ機種のリーダーが複数あるため待っています)";
constexpr auto kMargin = std::chrono::seconds(20);  // a retry a second, on a loaded machine

class FollowReader : public ::testing::Test {
protected:
    void TearDown() override {
        if (process) {
            process->Terminate();
            process.reset();
        }
        if (vanished_) {
            EXPECT_TRUE(MakeReaderReturn());
        }
    }

    // Velorin resident on COM7 (its reader present), notepad in front.
    void Start(const std::string& follow) {
        com7.emplace(7, kReaderId, kReaderName);
        ASSERT_TRUE(com7->Made());
        ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=7\r\n" + follow + "[RX_DATA]\r\nAdd_CR=1\r\n"));
        ASSERT_TRUE(notepad.BringToFront());
        process.emplace(app.Start());
        ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }, kMargin));
        ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom7; }, kMargin)) << TrayHint(tray);
    }

    // The reader pulled out of its socket: its port and its device go, and Velorin has seen it go.
    // What is present then is beside the reader, never followed; a person takes seconds to plug
    // it in elsewhere, so a device made after this counts as arriving after it went.
    void PullOutCom7() {
        ASSERT_TRUE(MakeReaderVanish());
        vanished_ = true;
        com7->Unplug();
        ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kWaitingForCom7; }, kMargin)) << TrayHint(tray);
    }

    // For a test that made the reader vanish itself: TearDown brings it back.
    bool MakeReaderReturnLater() { return vanished_ = true; }

    // Velorin followed the reader from COM7, pulled out, to COM5 (`moved`).
    void FollowTheReaderToCom5() {
        ASSERT_NO_FATAL_FAILURE(Start("FollowReader=1\r\n"));
        ASSERT_NO_FATAL_FAILURE(PullOutCom7());
        moved.emplace(5, kReaderId, kReaderName);
        ASSERT_TRUE(moved->Made());
        ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom5; }, kMargin)) << TrayHint(tray);
    }

    // COM7's pty back, with no device of the reader's on it yet.
    void BringBackCom7Port() {
        ASSERT_TRUE(MakeReaderReturn());
        vanished_ = false;
    }

    void PlugBackCom7() {
        ASSERT_NO_FATAL_FAILURE(BringBackCom7Port());
        com7.emplace(7, kReaderId, kReaderName);
        ASSERT_TRUE(com7->Made());
    }

    void ExpectScanTyped(const char* farEnd, const std::string& code, const std::string& expected) {
        ASSERT_TRUE(notepad.BringToFront());
        Scanner reader(farEnd);
        ASSERT_TRUE(reader.Ready());
        ASSERT_TRUE(reader.Send(code));
        EXPECT_TRUE(notepad.WaitForText(expected)) << notepad.Text();
    }

    void Exit() {
        ASSERT_TRUE(ChooseTrayMenuItem(*process, tray, kTrayMenuExit));
        EXPECT_EQ(process->WaitForExit(kMargin), 0u);
        process.reset();
    }

    void ExitSavingPortNo(int portNo) {
        ASSERT_NO_FATAL_FAILURE(Exit());
        const std::string saved = app.SettingsFile();
        EXPECT_NE(saved.find("PortNo=" + std::to_string(portNo) + "\r\n"), std::string::npos) << saved;
    }

    // Whether the tooltip comes to `hint` within a few looks of a retry a second, time enough for a
    // port to be opened or left if it were; prints when `what` happened, from now, for the report.
    bool HappensWithinLooks(const char* hint, const char* what) {
        const auto start = std::chrono::steady_clock::now();
        const bool came = WaitUntil([&] { return TrayHint(tray) == hint; }, std::chrono::seconds(4));
        if (came) {
            std::printf("%s: after %.2f s\n", what,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } else {
            std::printf("%s: not in 4 s\n", what);
        }
        return came;
    }

    VelorinApp app;
    Notepad notepad;
    std::optional<PortDevice> com7;
    std::optional<PortDevice> moved;
    std::optional<ChildProcess> process;
    HWND tray = nullptr;

private:
    bool vanished_ = false;
};

// The reader's device goes to the file the moment it is learnt; the followed port's number at the
// end of the session, which Windows may bring without any exit.
TEST_F(FollowReader, TheMovedReaderIsFollowedItsScanTypedAndItsNewNumberSaved) {
    ASSERT_NO_FATAL_FAILURE(Start("FollowReader=1\r\n"));
    const std::string identity = std::string("ReaderHardwareId=") + kReaderId + "\r\nReaderDescription=" + kReaderName;
    EXPECT_TRUE(WaitUntil([&] { return app.SettingsFile().find(identity) != std::string::npos; })) << app.SettingsFile();
    ASSERT_NO_FATAL_FAILURE(PullOutCom7());
    PortDevice com5(5, kReaderId, kReaderName);
    ASSERT_TRUE(com5.Made());
    const auto arrived = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom5; }, kMargin)) << TrayHint(tray);
    EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a message box came up";
    ASSERT_NO_FATAL_FAILURE(ExpectScanTyped("\\\\.\\COM6", "777", "777\r\n"));
    std::printf("moved reader: arrival to first typed scan %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count());

    ASSERT_TRUE(EndTheSession(*process).granted);
    process.reset();
    const std::string saved = app.SettingsFile();
    EXPECT_NE(saved.find("PortNo=5\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FollowReader=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string("ReaderHardwareId=") + kReaderId + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string("ReaderDescription=") + kReaderName + "\r\n"), std::string::npos) << saved;
}

// At start nobody knows which present port the reader is: one of its kind present then is not
// followed (the box comes, as for any missing port); one that arrives afterwards is.
TEST_F(FollowReader, MissingAtStartAPortPresentThenIsNotFollowedOneArrivingLaterIs) {
    ASSERT_TRUE(MakeReaderVanish());
    PortDevice com5(5, kReaderId, kReaderName);
    ASSERT_TRUE(com5.Made());
    // The remembered device as an earlier run wrote it, with blanks the profile functions strip.
    ASSERT_TRUE(app.Install(std::string("[COMPORT]\r\nPortNo=7\r\nFollowReader=1\r\nReaderHardwareId= ") + kReaderId +
                            "\r\nReaderDescription=" + kReaderName + "\r\n[RX_DATA]\r\nAdd_CR=1\r\n"));
    ASSERT_TRUE(MakeReaderReturnLater());
    ASSERT_TRUE(notepad.BringToFront());
    process.emplace(app.Start());
    const AnsweredBox box = AnswerMessageBox(*process);
    EXPECT_TRUE(box.shown) << "the port present at start was followed";
    EXPECT_EQ(box.text.rfind("COM7 ポートは現在存在しません。\r", 0), 0u) << box.text;
    ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }, kMargin));
    EXPECT_FALSE(HappensWithinLooks(kOnCom5, "reader's kind present at start opened"))
        << "the port present at start was followed";

    PortDevice com6(6, kReaderId, kReaderName);
    ASSERT_TRUE(com6.Made());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom6; }, kMargin)) << TrayHint(tray);
    ASSERT_NO_FATAL_FAILURE(ExpectScanTyped("\\\\.\\COM5", "666", "666\r\n"));
}

TEST_F(FollowReader, APortPickedByHandStoresItsDevice) {
    PortDevice com5(5, kReaderId, kReaderName);
    PortDevice com7other(7, "USB\\VID_1111&PID_2222&REV_0001&MI_00", "Other Reader");
    ASSERT_TRUE(com5.Made() && com7other.Made());
    ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=5\r\nFollowReader=1\r\n"));
    process.emplace(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }, kMargin));
    ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom5; }, kMargin)) << TrayHint(tray);
    HWND window = ShowSettingsWindow(*process);
    ASSERT_NE(window, nullptr) << "the settings window did not show";
    ASSERT_TRUE(PickItem(NthChild(window, L"ComboBox", 0), "COM7"));
    ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom7; }, kMargin)) << TrayHint(tray);
    ASSERT_NO_FATAL_FAILURE(Exit());
    const std::string saved = app.SettingsFile();
    EXPECT_NE(saved.find("PortNo=7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ReaderHardwareId=USB\\VID_1111&PID_2222&REV_0001&MI_00\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ReaderDescription=Other Reader\r\n"), std::string::npos) << saved;
}

TEST_F(FollowReader, TheConfiguredPortComingBackWins) {
    ASSERT_NO_FATAL_FAILURE(FollowTheReaderToCom5());

    ASSERT_NO_FATAL_FAILURE(PlugBackCom7());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom7; }, kMargin)) << TrayHint(tray);
    ASSERT_NO_FATAL_FAILURE(ExpectScanTyped("\\\\.\\COM8", "888", "888\r\n"));
    ASSERT_NO_FATAL_FAILURE(ExitSavingPortNo(7));
}

TEST_F(FollowReader, TwoReadersOfTheModelNoGuessAndTheTooltipSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(Start("FollowReader=1\r\n"));
    ASSERT_NO_FATAL_FAILURE(PullOutCom7());
    PortDevice com5(5, kReaderId, kReaderName);
    PortDevice com41(41, kReaderId, kReaderName);
    ASSERT_TRUE(com5.Made() && com41.Made());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kSeveralReaders; }, kMargin)) << TrayHint(tray);
    ::Sleep(3000);  // three more looks
    EXPECT_EQ(TrayHint(tray), kSeveralReaders);
    ASSERT_NO_FATAL_FAILURE(Exit());
    EXPECT_NE(app.SettingsFile().find("PortNo=7\r\n"), std::string::npos) << app.SettingsFile();
}

// Two devices of the reader's hardware ID besides the reader: a scale idle on COM5 all along, and
// the reader itself arriving on COM6 after it was pulled out of COM7. The scale's weight must
// never be typed, nor its number saved; the reader is followed.
TEST_F(FollowReader, ALookAlikePresentBesideTheReaderIsLeftOneArrivingAfterItIsFollowed) {
    PortDevice scale(5, kReaderId, kReaderName);
    ASSERT_TRUE(scale.Made());
    ASSERT_NO_FATAL_FAILURE(Start("FollowReader=1\r\n"));
    ASSERT_NO_FATAL_FAILURE(PullOutCom7());
    EXPECT_FALSE(HappensWithinLooks(kOnCom5, "look-alike beside the reader opened, after the reader went"))
        << "the scale beside the reader was followed";
    {
        Scanner scaleLine("\\\\.\\COM6");  // the scale's far end: it weighs something
        ASSERT_TRUE(scaleLine.Ready());
        ASSERT_TRUE(scaleLine.Send("+0001.25kg"));
    }

    PortDevice com6(6, kReaderId, kReaderName);
    ASSERT_TRUE(com6.Made());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kOnCom6; }, kMargin)) << TrayHint(tray);
    ASSERT_NO_FATAL_FAILURE(ExpectScanTyped("\\\\.\\COM5", "666", "666\r\n"));
    ASSERT_NO_FATAL_FAILURE(ExitSavingPortNo(6));
}

// On a followed port the configured number is taken back only by the reader's kind of device: a
// customer display given COM7 in the reader's old socket is not opened in the reader's place.
TEST_F(FollowReader, TheConfiguredNumberBackOnAnotherDeviceIsNotTakenBack) {
    ASSERT_NO_FATAL_FAILURE(FollowTheReaderToCom5());
    ASSERT_NO_FATAL_FAILURE(BringBackCom7Port());
    PortDevice display(7, "USB\\VID_1111&PID_2222&REV_0001", "Customer Display");
    ASSERT_TRUE(display.Made());
    EXPECT_FALSE(HappensWithinLooks(kOnCom7, "configured number back on another device taken back"))
        << "the followed reader was left for another device";
    ASSERT_NO_FATAL_FAILURE(ExpectScanTyped("\\\\.\\COM6", "555", "555\r\n"));
    ASSERT_NO_FATAL_FAILURE(ExitSavingPortNo(5));
}

// The configured number back with the reader's kind of device, but its port refuses the settings:
// Velorin stays on the followed port, as every close of it would purge what the reader sent.
TEST_F(FollowReader, AConfiguredPortRefusingTheSettingsDoesNotTakeTheReaderOffItsFollowedPort) {
    ASSERT_NO_FATAL_FAILURE(FollowTheReaderToCom5());
    ASSERT_TRUE(MakeCom7Refuse());
    com7.emplace(7, kReaderId, kReaderName);
    ASSERT_TRUE(com7->Made());
    EXPECT_FALSE(HappensWithinLooks(kCom7Refusing, "followed port left for a configured port refusing the settings"))
        << "the followed reader was left for a port that refuses the settings";
    EXPECT_EQ(TrayHint(tray), kOnCom5);
    ASSERT_NO_FATAL_FAILURE(ExpectScanTyped("\\\\.\\COM6", "555", "555\r\n"));
    ASSERT_NO_FATAL_FAILURE(ExitSavingPortNo(5));
}

TEST_F(FollowReader, OffByDefaultTheConfiguredNumberOnly) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    ASSERT_NO_FATAL_FAILURE(PullOutCom7());
    PortDevice com5(5, kReaderId, kReaderName);
    ASSERT_TRUE(com5.Made());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kWaitingForCom7; }, kMargin)) << TrayHint(tray);
    ::Sleep(3000);  // three more retries
    EXPECT_EQ(TrayHint(tray), kWaitingForCom7);
    ASSERT_NO_FATAL_FAILURE(Exit());
    const std::string saved = app.SettingsFile();
    EXPECT_NE(saved.find("PortNo=7\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FollowReader=0\r\n"), std::string::npos) << saved;
}

}  // namespace
