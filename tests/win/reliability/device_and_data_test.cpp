// Velorin against a reader that goes away and comes back, and against data no reader should send:
// it must neither crash nor hang, and must go on typing what comes next.

#include "notepad.h"
#include "process_census.h"
#include "pty_requests.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace testkit;

// Answers within a few seconds, as a program that handles its messages does.
bool Responds(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

// Velorin resident with the given settings, notepad in front.
class ResidentVelorin : public ::testing::Test {
protected:
    void Start(const std::string& ini) {
        ASSERT_TRUE(app.Install(ini));
        ASSERT_TRUE(notepad.BringToFront());
        process.emplace(app.Start());
        window = MainWindow(*process);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }));
    }

    VelorinApp app;
    Notepad notepad;
    std::optional<ChildProcess> process;
    HWND window = nullptr;
    HWND tray = nullptr;
};

constexpr const char* kConnected = "Velorin COM7 接続中";
constexpr const char* kDisconnected = "Velorin COM7 未接続 (接続を待っています)";

// Unplugs the reader and waits until Velorin has noticed; plugs it in again and waits until
// Velorin has opened it again: no user action, no box, the tray telling the state.
void UnplugAndReplug(const ChildProcess& velorin, HWND window, HWND tray) {
    ASSERT_TRUE(testkit::MakeReaderVanish());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kDisconnected; }, std::chrono::seconds(10)))
        << TrayHint(tray);
    EXPECT_TRUE(Responds(window));
    EXPECT_EQ(velorin.FindTopWindow(L"#32770"), nullptr) << "a message box came up";
    ASSERT_TRUE(testkit::MakeReaderReturn());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kConnected; }, std::chrono::seconds(10)))
        << TrayHint(tray);
    EXPECT_EQ(velorin.FindTopWindow(L"#32770"), nullptr) << "a message box came up";
}

// Velorin on the reader's port COM7, whose far end can be unplugged and plugged in again.
class Reader : public ResidentVelorin {
protected:
    // Resident on COM7 with CR appended, after one unplug cycle (what a cycle creates once and
    // keeps is not a leak); its handles and threads are counted then.
    void StartAndCountAfterOneCycle() {
        ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n"));
        ASSERT_NO_FATAL_FAILURE(UnplugAndReplug(*process, window, tray));
        ::Sleep(500);
        handles_ = HandleCount(process->Handle());
        threads_ = ThreadCount(process->Id());
    }
    // Handles and threads are back to that count, and the next scan is typed.
    void ExpectNothingLeftBehindAndTyped(const std::string& code) {
        ::Sleep(500);
        EXPECT_LE(HandleCount(process->Handle()), handles_ + 2);  // a little slack for the system's own
        EXPECT_EQ(ThreadCount(process->Id()), threads_);
        ASSERT_TRUE(notepad.BringToFront());
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Send(code));
        EXPECT_TRUE(notepad.WaitForText(code + "\r\n")) << notepad.Text();
    }

private:
    DWORD handles_ = 0;
    int threads_ = 0;
};

TEST_F(Reader, UnpluggedAndPluggedInAgainScanningComesBackByItself) {
    SerialDeviceMapEntries ports({7});
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n"));
    ChildProcess& velorin = *process;
    EXPECT_EQ(TrayHint(tray), kConnected);
    std::string expected;
    for (const char* code : {"111", "222", "333"}) {
        if (!expected.empty()) {
            ASSERT_NO_FATAL_FAILURE(UnplugAndReplug(velorin, window, tray));
        }
        ASSERT_TRUE(notepad.BringToFront());
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Ready());
        ASSERT_TRUE(reader.Send(code));
        expected += std::string(code) + "\r\n";
        EXPECT_TRUE(notepad.WaitForText(expected)) << notepad.Text();
    }
    EXPECT_TRUE(Responds(window));
}

TEST_F(Reader, MissingAtStartIsReportedOnceAndOpenedWhenItComes) {
    SerialDeviceMapEntries ports({7});
    ASSERT_TRUE(testkit::MakeReaderVanish());
    ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n"));
    process.emplace(app.Start());
    const AnsweredBox box = AnswerMessageBox(*process);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text.rfind("COM7 ポートは現在存在しません。\r", 0), 0u) << box.text;
    EXPECT_EQ(box.text.find("原因"), std::string::npos) << "a missing port names no other cause";
    ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }));
    EXPECT_EQ(TrayHint(tray), kDisconnected);
    ::Sleep(2500);  // retries fail quietly meanwhile
    EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a failed retry showed a box";

    ASSERT_TRUE(testkit::MakeReaderReturn());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kConnected; }, std::chrono::seconds(10))) << TrayHint(tray);
    ASSERT_TRUE(notepad.BringToFront());
    Scanner reader("\\\\.\\COM8");
    ASSERT_TRUE(reader.Send("444"));
    EXPECT_TRUE(notepad.WaitForText("444\r\n")) << notepad.Text();
}

TEST_F(Reader, TwentyUnplugCyclesLeaveNoHandleOrThreadBehind) {
    SerialDeviceMapEntries ports({7});
    ASSERT_NO_FATAL_FAILURE(StartAndCountAfterOneCycle());
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_NO_FATAL_FAILURE(UnplugAndReplug(*process, window, tray));
    }
    ExpectNothingLeftBehindAndTyped("555");
}

// Sends Velorin's window what Windows sends every top-level window when a port device arrives
// and when the machine resumes, over and over from another thread, for as long as it lives.
// The device message carries a pointer: across processes Windows copies the DEV_BROADCAST_HDR of
// a DBT_ code with bit 0x8000 set (DBT_DEVICEARRIVAL is 0x8000) into the receiver, and Wine packs
// it by the same rule, so Velorin reads a header of its own. Wine itself sends no WM_DEVICECHANGE
// for a pty: these stand in for the system's.
class DeviceAndResumeMessages {
public:
    explicit DeviceAndResumeMessages(HWND window)
        : sender_([this, window] {
              DEV_BROADCAST_HDR port = {};
              port.dbch_size = sizeof(port);
              port.dbch_devicetype = DBT_DEVTYP_PORT;
              DWORD_PTR result = 0;
              while (!stop_) {
                  ::SendMessageTimeoutW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&port),
                                        SMTO_NORMAL, 5000, &result);
                  ::SendMessageTimeoutW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, SMTO_NORMAL, 5000,
                                        &result);
                  ++sent_;
              }
          }) {}
    ~DeviceAndResumeMessages() {
        stop_ = true;
        sender_.join();
    }
    int Sent() const { return sent_; }  // pairs of messages

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread sender_;
};

TEST_F(Reader, DeviceAndResumeMessagesWhileTheGonePortClosesLeaveNothingBehindAndScanningComesBack) {
    SerialDeviceMapEntries ports({7});
    ASSERT_NO_FATAL_FAILURE(StartAndCountAfterOneCycle());
    int sent = 0;
    // The reader comes back at once or a little later, so that it is there again at some point
    // of the close of its gone port, which handles sent messages while it waits for the serial
    // threads to end (about 100 ms after they are told): a retry run from there found the
    // returned reader and opened it inside that close.
    const int kReturnAfterMs[] = {0, 20, 50, 100, 200};
    for (int cycle = 0; cycle < 15; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            DeviceAndResumeMessages messages(window);
            ASSERT_TRUE(testkit::MakeReaderVanish());
            ::Sleep(kReturnAfterMs[cycle % 5]);
            ASSERT_TRUE(testkit::MakeReaderReturn());
            ::Sleep(1000);
            sent += messages.Sent();
        }
        // Closed and opened again, or never noticed gone: either way connected once it settles
        // (a close that waits for threads that do not end gives up after 10 s).
        EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kConnected; }, std::chrono::seconds(20)))
            << TrayHint(tray);
        EXPECT_TRUE(Responds(window));
    }
    std::printf("%d device-arrival and %d resume messages sent\n", sent, sent);
    EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a message box came up";
    ExpectNothingLeftBehindAndTyped("666");
}

// Blocks as a faulty or misconfigured device might send them, each in one write, with the box
// Velorin shows for it ("" for none). Nothing here may end or freeze Velorin.
struct BadBlock {
    const char* name;
    std::string bytes;
    const char* box;  // UTF-8
};

const BadBlock kBadBlocks[] = {
    {"unclosed brace", "12{TAB", "不正な文字があります"},
    {"unclosed brace at the end", "{", "不正な文字があります"},
    {"letters as a count", "{TAB x}", "'x' は整数ではありません"},
    {"count beyond 32 bits", "{a 99999999999}", "'99999999999' は整数ではありません"},
    {"count beyond what a reader means", "{TAB 2000000000}", "'2000000000' は繰り返し回数の上限 1000 を超えています"},
    {"empty count", "{a }", "'' は整数ではありません"},
    {"zero and negative counts", "{a 0}{a -5}{a $80000000}", ""},
    {"count of a double-byte name", "{\x82\xA0 2}", ""},
    {"lone lead byte", "\x83", ""},
    {"lead byte then a zero byte", std::string("\x83\0zz", 4), ""},
    {"only zero bytes", std::string(64, '\0'), ""},
    {"long block cut by a zero byte", "ok" + std::string(20000, '\0') + "lost", ""},
    {"long block of braces", std::string(20000, '{'), "不正な文字があります"},
    {"long block of modifiers", std::string(20000, '+'), ""},
    {"open groups", "+(((" "a", ""},
};

// Answers Velorin's boxes as they come, bringing notepad back to the front after each, until
// `done` holds and no box has come for `quiet`. Every box must say one of `allowed`. The number
// of boxes answered.
template <typename Done>
int AnswerBoxesUntil(const ChildProcess& velorin, const Notepad& notepad, const std::set<std::string>& allowed,
                     Done done, std::chrono::milliseconds quiet, std::chrono::seconds limit = std::chrono::seconds(60)) {
    int boxes = 0;
    const auto start = std::chrono::steady_clock::now();
    auto quietSince = start;
    while (std::chrono::steady_clock::now() - start < OnThisRunner(limit)) {
        const AnsweredBox box = AnswerMessageBox(velorin, std::chrono::milliseconds(200));
        const auto now = std::chrono::steady_clock::now();
        if (box.shown) {
            ++boxes;
            EXPECT_TRUE(allowed.count(box.text)) << "unexpected box: " << box.text;
            notepad.BringToFront();
            quietSince = now;
        } else if (done() && now - quietSince > OnThisRunner(quiet)) {
            break;
        }
    }
    return boxes;
}

using BadData = ResidentVelorin;

TEST_F(BadData, NeverEndsOrFreezesVelorinAndTheNextCodeIsTyped) {
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=5\r\n"));
    ChildProcess& velorin = *process;
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());

    // A long block comes in pieces as Velorin reads, and each piece that ends inside a brace
    // shows its own box. The pieces of a block larger than the ptys hold can come seconds after
    // the write has returned (measured up to about 6 s here), and a box may belong to any block
    // sent so far.
    std::set<std::string> allowed;
    for (const BadBlock& block : kBadBlocks) {
        SCOPED_TRACE(block.name);
        if (*block.box) allowed.insert(block.box);
        // The write may wait for Velorin to read, and Velorin for its box: send from another thread.
        std::future<bool> sent = std::async(std::launch::async, [&] { return scanner.Send(block.bytes); });
        const auto quiet = std::chrono::milliseconds(block.bytes.size() > 4000 ? 8000 : 1500);
        const int boxes = AnswerBoxesUntil(velorin, notepad, allowed, [&] {
            return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }, quiet);
        ASSERT_TRUE(sent.get());
        if (*block.box) {
            EXPECT_GE(boxes, 1) << "no box";
        }
        ASSERT_TRUE(Responds(window));
        ASSERT_EQ(velorin.WaitForExit(std::chrono::milliseconds(10)), static_cast<DWORD>(STILL_ACTIVE));
    }

    // The next good code is typed as sent.
    ASSERT_TRUE(notepad.BringToFront());
    notepad.Clear();
    ASSERT_TRUE(scanner.Send("4901234567894\r"));
    EXPECT_TRUE(notepad.WaitForText("4901234567894\r\n")) << notepad.Text();

    // Counts that would type for an hour, then "常駐終了": typing stops and Velorin ends cleanly.
    ASSERT_TRUE(scanner.Send(ScanThatTypesForAnHour()));
    ASSERT_TRUE(WaitUntil([&] { return notepad.Text().size() > 30; }));
    ASSERT_TRUE(ChooseTrayMenuItem(velorin, tray, kTrayMenuExit));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_FALSE(HasTrayIcon(velorin.Id()));
    EXPECT_NE(app.SettingsFile().find("PortNo=5"), std::string::npos) << app.SettingsFile();
}

}  // namespace
