// The component with its real threads and notification window, on the recording fake driver:
// the order of everything Open and Close do, the transmit thread's blocks, batches and purges,
// and the order of the events.

#include "velorin/commx/commx_win.h"

#include "fake_comm_driver.h"
#include "process_census.h"
#include "velorin/commx/comm_threads_win.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace velorin {
namespace {

using testing::FakeCommDriver;
using Lines = std::vector<std::string>;

Lines Only(const Lines& log, std::initializer_list<const char*> prefixes) {
    Lines kept;
    for (const std::string& line : log) {
        for (const char* prefix : prefixes) {
            if (line.starts_with(prefix)) {
                kept.push_back(line);
                break;
            }
        }
    }
    return kept;
}

std::ptrdiff_t IndexOf(const Lines& log, const std::string& line) {
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == line) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::string OpenError(TCustomCommX& comm) {
    try {
        comm.Open();
    } catch (const ECommError& e) {
        return e.what();
    }
    return "";
}

class CommXFakeTest : public ::testing::Test {
protected:
    FakeCommDriver driver;
    TCommX comm{driver};
    Lines events;

    void SetUp() override {
        comm.OnReceive = [this](TCustomCommX* sender, int size) {
            EXPECT_EQ(sender, &comm);
            events.push_back("receive " + std::to_string(size));
        };
        comm.OnBreak = [this](TCustomCommX*) { events.push_back("break"); };
        comm.OnError = [this](TCustomCommX*, int state) { events.push_back("error " + std::to_string(state)); };
    }
    void OpenAndClearLog() {
        comm.Open();
        ASSERT_TRUE(driver.WaitForLog("WaitCommEvent"));
        driver.ClearLog();
    }
    bool WaitForEvents(std::size_t count) {
        return testkit::WaitUntil([&] { return events.size() >= count; }, std::chrono::seconds(5));
    }
};

TEST_F(CommXFakeTest, OpenConfiguresStartsThreadsAndCloseWaitsForThemBeforeClosingThePort) {
    const int threadsBefore = testkit::ThreadCount();
    comm.SetPortNo(3);
    comm.Open();
    EXPECT_EQ(comm.Handle(), FakeCommDriver::kPort);
    ASSERT_NE(comm.TransmitThread(), nullptr);
    ASSERT_NE(comm.ReceiveThread(), nullptr);
    EXPECT_EQ(comm.TransmitThread()->CharTime.load(), 2);
    EXPECT_EQ(testkit::ThreadCount(), threadsBefore + 2);
    Lines log = driver.Log();
    const Lines head(log.begin(), log.begin() + 4);
    EXPECT_EQ(head, (Lines{"OpenPort \\\\.\\COM3", "SetupComm 2048 2048", "PurgeComm 0x5", "PurgeComm 0xA"}));
    EXPECT_EQ(Only(log, {"SetCommMask", "CreateIo", "Pause"}),
              (Lines{"SetCommMask 0xC1", "CreateIo manual", "CreateIo manual", "CreateIo auto", "Pause 100"}));

    driver.ClearLog();
    comm.Close();
    log = driver.Log();
    EXPECT_EQ(comm.Handle(), kInvalidPort);
    EXPECT_EQ(comm.TransmitThread(), nullptr);
    EXPECT_EQ(Only(log, {"Escape"}), (Lines{"Escape CLRDTR", "Escape CLRRTS"}));
    EXPECT_EQ(Only(log, {"PurgeComm 0x5"}), Lines{"PurgeComm 0x5"});
    // Both threads have ended (the receive thread cleared the mask, each paused) before the
    // handle is closed.
    const auto close = IndexOf(log, "ClosePort 0x40");
    ASSERT_GE(close, 0);
    EXPECT_LT(IndexOf(log, "SetCommMask 0x0"), close);
    EXPECT_EQ(Only(Lines(log.begin(), log.begin() + close), {"Pause"}),
              (Lines{"Pause 1", "Pause 100", "Pause 100", "Pause 100"}));
    EXPECT_EQ(log.back(), "Pause 200");
    EXPECT_EQ(testkit::ThreadCount(), threadsBefore);

    driver.ClearLog();
    comm.Close();  // closed: nothing at all
    EXPECT_TRUE(driver.Log().empty());
}

TEST_F(CommXFakeTest, FailedOpensLeaveTheComponentClosed) {
    const int threadsBefore = testkit::ThreadCount();
    driver.openFails = true;
    EXPECT_EQ(OpenError(comm), commmsg::kCannotOpen);
    EXPECT_EQ(comm.Handle(), kInvalidPort);
    EXPECT_EQ(comm.TransmitThread(), nullptr);
    driver.ClearLog();
    comm.Close();
    EXPECT_TRUE(driver.Log().empty());

    // A number whose name would not fit is refused before the driver is asked.
    driver.openFails = false;
    comm.SetPortNo(123456789);
    EXPECT_EQ(OpenError(comm), commmsg::kCannotOpen);
    EXPECT_TRUE(driver.Log().empty());

    // A refused setting: Close runs, then the same message.
    comm.SetPortNo(2);
    comm.SetCharSize(5);
    driver.refuseState = [](const TCommConfig& c) { return c.ByteSize == 5; };
    EXPECT_EQ(OpenError(comm), commmsg::kCharSize);
    Lines log = driver.Log();
    EXPECT_EQ(comm.Handle(), kInvalidPort);
    EXPECT_EQ(Only(log, {"CreateIo"}), Lines{});
    EXPECT_EQ(log.back(), "Pause 200");
    EXPECT_GE(IndexOf(log, "ClosePort 0x40"), 0);
    EXPECT_EQ(comm.CharSize(), 5);

    // No character time below 10 bit/s: the created thread is disposed of, never started.
    driver.refuseState = nullptr;
    comm.SetBitRate(9);
    driver.ClearLog();
    EXPECT_EQ(OpenError(comm), commmsg::kTransmitThread);
    log = driver.Log();
    EXPECT_EQ(Only(log, {"CreateIo"}), (Lines{"CreateIo manual", "CreateIo manual"}));
    EXPECT_GE(IndexOf(log, "ClosePort 0x40"), 0);
    EXPECT_EQ(comm.Handle(), kInvalidPort);
    EXPECT_EQ(comm.TransmitThread(), nullptr);
    EXPECT_EQ(testkit::ThreadCount(), threadsBefore);

    // Thread events that cannot be made end in the thread messages.
    comm.SetBitRate(9600);
    driver.createIoFails = true;
    EXPECT_EQ(OpenError(comm), commmsg::kTransmitThread);
    EXPECT_EQ(comm.Handle(), kInvalidPort);
}

TEST_F(CommXFakeTest, ASecondOpenLeavesTheOpenPortUntouched) {
    OpenAndClearLog();
    TCommTransThread* thread = comm.TransmitThread();
    EXPECT_EQ(OpenError(comm), commmsg::kAlreadyOpen);
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(comm.TransmitThread(), thread);
    EXPECT_EQ(comm.Handle(), FakeCommDriver::kPort);
}

TEST_F(CommXFakeTest, WritingPortNoReopensOnTheNewNumber) {
    comm.SetPortNo(7);  // closed: stored only
    EXPECT_TRUE(driver.Log().empty());
    OpenAndClearLog();
    comm.SetPortNo(4);
    Lines log = driver.Log();
    ASSERT_GE(IndexOf(log, "ClosePort 0x40"), 0);
    EXPECT_GT(IndexOf(log, "OpenPort \\\\.\\COM4"), IndexOf(log, "ClosePort 0x40"));
    EXPECT_TRUE(comm.IsOpen());

    driver.openFails = true;
    std::string message;
    try {
        comm.SetPortNo(5);
    } catch (const ECommError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, commmsg::kCannotOpen);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.PortNo(), 5);
}

TEST_F(CommXFakeTest, BitRateReachesTheRunningTransmitThread) {
    OpenAndClearLog();
    comm.SetBitRate(2400);
    EXPECT_EQ(comm.TransmitThread()->CharTime.load(), 5);
    comm.SetBitRate(5);  // accepted by this driver, but has no character time
    EXPECT_EQ(comm.TransmitThread()->CharTime.load(), 5);
    driver.refuseState = [](const TCommConfig& c) { return c.BaudRate == 14400; };
    EXPECT_THROW(comm.SetBitRate(14400), ECommError);
    EXPECT_EQ(comm.TransmitThread()->CharTime.load(), 5);
}

TEST_F(CommXFakeTest, WriteSplitsIntoBlocksOfBufLenTrans) {
    OpenAndClearLog();
    std::string data(5000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    driver.holdWrites = true;
    EXPECT_TRUE(comm.Write(data.data(), 5000));
    ASSERT_TRUE(driver.WaitForLog("WriteFile"));
    // The first block is being written; none is done with yet.
    EXPECT_EQ(comm.PendingBytes(), 5000);
    EXPECT_EQ(comm.PendingBlocks(), 3);
    driver.ReleaseWrites();
    ASSERT_TRUE(testkit::WaitUntil([&] { return comm.PendingBlocks() == 0; }));
    EXPECT_EQ(comm.PendingBytes(), 0);
    EXPECT_EQ(Only(driver.Log(), {"WriteFile"}), (Lines{"WriteFile 2048", "WriteFile 2048", "WriteFile 904"}));
    EXPECT_EQ(driver.Written(), data);
}

TEST_F(CommXFakeTest, WriteRefusals) {
    char byte = 'x';
    EXPECT_TRUE(comm.Write(&byte, 0));  // closed, but nothing to do
    EXPECT_FALSE(comm.Write(&byte, 1));
    OpenAndClearLog();
    EXPECT_FALSE(comm.Write(&byte, -1));
    comm.SetBufLenTrans(0);
    EXPECT_FALSE(comm.Write(&byte, 1));
    comm.SetBufLenTrans(-5);
    EXPECT_FALSE(comm.Write(&byte, 1));
    EXPECT_EQ(comm.PendingBlocks(), 0);
    EXPECT_EQ(driver.Count("WriteFile"), 0);
}

TEST_F(CommXFakeTest, WriteWaitsWhileThirtyTwoBlocksAreOutstanding) {
    OpenAndClearLog();
    comm.SetBufLenTrans(1);
    driver.holdWrites = true;
    std::atomic<bool> writeReturned{false};
    std::atomic<int> seenWhileWaiting{0};
    std::thread releaser([&] {
        // Blocks stop coming at 32 while the first one is held.
        for (int i = 0; i < 5000 && comm.PendingBlocks() < kMaxPendingBlocks; ++i) ::Sleep(1);
        ::Sleep(100);
        if (!writeReturned) seenWhileWaiting = comm.PendingBlocks();
        driver.ReleaseWrites();
    });
    const std::string data(40, 'z');
    EXPECT_TRUE(comm.Write(data.data(), 40));
    writeReturned = true;
    releaser.join();
    EXPECT_EQ(seenWhileWaiting.load(), kMaxPendingBlocks);
    ASSERT_TRUE(testkit::WaitUntil([&] { return comm.PendingBlocks() == 0; }));
    EXPECT_EQ(driver.Written(), data);
}

TEST_F(CommXFakeTest, PurgeTransmitDropsQueuedBlocks) {
    OpenAndClearLog();
    comm.PurgeTransmit();  // nothing outstanding: one pass
    EXPECT_EQ(driver.Log(), (Lines{"PurgeComm 0x5", "Pause 1"}));

    driver.ClearLog();
    driver.holdWrites = true;
    comm.SetBufLenTrans(10);
    const std::string data(50, 'p');
    EXPECT_TRUE(comm.Write(data.data(), 50));
    ASSERT_TRUE(driver.WaitForLog("WriteFile"));
    comm.PurgeTransmit();
    EXPECT_EQ(comm.PendingBytes(), 0);
    EXPECT_EQ(comm.PendingBlocks(), 0);
    EXPECT_EQ(driver.Count("WriteFile"), 1);
    EXPECT_FALSE(comm.TransmitThread()->Purging.load());
}

TEST_F(CommXFakeTest, TransmitErrorReportsAndPurgeNeverWaitForEachOther) {
    OpenAndClearLog();
    driver.writeLimit = 1;
    driver.failShortWrites = true;  // every write fails in the background after one byte
    driver.SetLine(kCeFrame, 0);
    comm.SetBufLenTrans(4);
    const std::string data(400, 'e');
    EXPECT_TRUE(comm.Write(data.data(), 400));
    ASSERT_TRUE(driver.WaitForLog("ClearCommError", 2));
    comm.PurgeTransmit();  // returns although the thread is reporting meanwhile
    EXPECT_EQ(comm.PendingBytes(), 0);
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(events.front(), "error 8");
}

TEST_F(CommXFakeTest, HalfDuplexSwitchesRtsOncePerBatch) {
    comm.SetFlowCtrl(cfcHalfHigh);
    OpenAndClearLog();
    comm.SetBufLenTrans(4);
    driver.holdWrites = true;
    EXPECT_TRUE(comm.Write("abcd", 4));
    ASSERT_TRUE(driver.WaitForLog("WriteFile"));
    EXPECT_TRUE(comm.Write("efghijkl", 8));  // queued while the first block is written
    driver.ReleaseWrites();
    ASSERT_TRUE(testkit::WaitUntil([&] { return comm.PendingBlocks() == 0; }));
    ASSERT_TRUE(driver.WaitForLog("Escape CLRRTS"));
    EXPECT_EQ(Only(driver.Log(), {"Pause", "Escape", "WriteFile"}),
              (Lines{"Pause 50", "Escape SETRTS", "Pause 2", "WriteFile 4", "WriteFile 4", "WriteFile 4", "Pause 2",
                     "Escape CLRRTS"}));

    driver.ClearLog();
    comm.SetFlowCtrl(cfcHalfLow);  // read by the thread at the next batch
    EXPECT_TRUE(comm.Write("mnop", 4));
    ASSERT_TRUE(driver.WaitForLog("Escape SETRTS"));
    EXPECT_EQ(Only(driver.Log(), {"Pause", "Escape", "WriteFile"}),
              (Lines{"Pause 50", "Escape CLRRTS", "Pause 2", "WriteFile 4", "Pause 2", "Escape SETRTS"}));
}

TEST_F(CommXFakeTest, EventsComeErrorBreakDataOnTheOwnerThread) {
    driver.input = "hello";
    OpenAndClearLog();
    std::string received;
    comm.OnReceive = [&](TCustomCommX*, int size) {
        events.push_back("receive " + std::to_string(size));
        char buffer[16] = {};
        EXPECT_EQ(comm.Read(buffer, size), size);
        received.assign(buffer, static_cast<std::size_t>(size));
    };
    driver.SetLine(kCeRxParity | kCeBreak, 5);
    driver.FireEvent(kEvBreak | kEvRxChar);
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(events, (Lines{"error 4", "break", "receive 5"}));
    EXPECT_EQ(received, "hello");

    // Data already read by an earlier handler: no OnReceive.
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent"));
    driver.FireEvent(kEvRxChar);
    ASSERT_TRUE(testkit::WaitUntil([&] { return driver.Count("WaitCommEvent") >= 2; }));
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(CommXFakeTest, ReadRefusals) {
    char buffer[8];
    EXPECT_EQ(comm.Read(buffer, 4), -1);  // closed
    OpenAndClearLog();
    EXPECT_EQ(comm.Read(nullptr, 4), -1);
    EXPECT_EQ(comm.Read(buffer, -1), -1);
    EXPECT_EQ(comm.Read(buffer, 0), 0);
    EXPECT_TRUE(events.empty());
}

// What a message handler runs while Read waits: here a timer's, which reads as well.
struct NestedRead {
    static inline TCustomCommX* comm = nullptr;
    static inline FakeCommDriver* driver = nullptr;
    static inline int result = 0;
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        char inner[4];
        result = comm->Read(inner, 3);
        driver->ReleaseReads();
    }
};

TEST_F(CommXFakeTest, AReadNestedInAWaitingReadIsRefused) {
    OpenAndClearLog();
    driver.input = "abc";
    driver.SetLine(0, 3);
    driver.holdReads = true;
    NestedRead::comm = &comm;
    NestedRead::driver = &driver;
    NestedRead::result = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, &NestedRead::OnTimer);
    ASSERT_NE(timer, 0u);
    char buffer[4] = {};
    EXPECT_EQ(comm.Read(buffer, 3), 3);  // handles the timer while it waits
    EXPECT_EQ(NestedRead::result, -1);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(CommXFakeTest, DataNotifiedDuringAWaitingReadIsRaisedAfterIt) {
    OpenAndClearLog();
    driver.input = "abcde";  // the read takes three, two stay waiting
    driver.SetLine(0, 5);
    driver.holdReads = true;
    std::vector<int> sizes;
    bool readRunning = false;
    comm.OnReceive = [&](TCustomCommX*, int size) {
        EXPECT_FALSE(readRunning) << "raised inside the waiting Read";
        sizes.push_back(size);
    };
    std::thread fire([&] {
        driver.WaitForLog("ReadFile");
        driver.FireEvent(kEvRxChar);
        ::Sleep(100);  // the notification has come and waits
        driver.ReleaseReads();
    });
    char buffer[4] = {};
    readRunning = true;
    EXPECT_EQ(comm.Read(buffer, 3), 3);
    readRunning = false;
    fire.join();
    EXPECT_TRUE(testkit::WaitUntil([&] { return !sizes.empty(); }));
    EXPECT_EQ(sizes, (std::vector<int>{2}));
}

TEST_F(CommXFakeTest, CloseWhileANotificationWaitsRaisesNothing) {
    OpenAndClearLog();
    driver.SetLine(kCeOverrun, 2);
    driver.FireEvent(kEvRxChar);
    ASSERT_TRUE(driver.WaitForLog("ClearCommError"));
    ::Sleep(50);  // the receive thread now waits in its sent notification
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    EXPECT_TRUE(events.empty());
}

TEST_F(CommXFakeTest, DestroyingAnOpenComponentClosesIt) {
    const int threadsBefore = testkit::ThreadCount();
    FakeCommDriver other;
    {
        TCommX temporary(other);
        temporary.Open();
        other.ClearLog();
    }
    const Lines log = other.Log();
    EXPECT_EQ(Only(log, {"Escape"}), (Lines{"Escape CLRDTR", "Escape CLRRTS"}));
    EXPECT_GE(IndexOf(log, "ClosePort 0x40"), 0);
    EXPECT_EQ(testkit::ThreadCount(), threadsBefore);
}

// A driver whose write never ends, neither for a purge nor for a cancel: Close gives up on the
// transmit thread after its bounded rounds, and the component goes while the thread still waits.
// When the write at last ends, the thread finishes with what it owns and shares (it must not
// touch the component's memory, here kept and filled with a pattern), closes the port as its
// last holder and frees itself.
TEST(CommXAbandonedWrite, AThreadLeftRunningNeverTouchesTheDestroyedComponent) {
    const int threadsBefore = testkit::ThreadCount();
    FakeCommDriver driver;
    driver.holdWrites = true;
    driver.writesOutliveAborts = true;
    alignas(TCommX) unsigned char memory[sizeof(TCommX)];
    auto* comm = new (memory) TCommX(driver);
    comm->SetFlowCtrl(cfcHalfHigh);  // the batch's end reads the flow control too
    comm->Open();
    ASSERT_TRUE(comm->Write("hung", 4));
    ASSERT_TRUE(driver.WaitForLog("WriteFile"));
    comm->~TCommX();
    const Lines log = driver.Log();
    EXPECT_GE(IndexOf(log, "CancelIo"), 0);
    EXPECT_EQ(IndexOf(log, "ClosePort 0x40"), -1);  // the thread still holds the handle
    EXPECT_EQ(testkit::ThreadCount(), threadsBefore + 1);

    constexpr unsigned char kPattern = 0xA5;
    std::memset(memory, kPattern, sizeof memory);
    driver.ReleaseWrites();
    ASSERT_TRUE(testkit::WaitUntil([&] { return testkit::ThreadCount() == threadsBefore; }, std::chrono::seconds(5)));
    EXPECT_EQ(driver.Count("ClosePort 0x40"), 1);
    EXPECT_EQ(driver.Count("Escape CLRRTS"), 2);  // Close's, then the thread's at the batch's end
    EXPECT_TRUE(std::all_of(std::begin(memory), std::end(memory), [](unsigned char b) { return b == kPattern; }));
}

TEST(CommXLines, ClosedPortCallsNothing) {
    FakeCommDriver driver;
    TCommX comm(driver);
    comm.SetRTS(true);
    comm.SetDTR(false);
    comm.PurgeTransmit();
    comm.PurgeReceive();
    EXPECT_EQ(comm.InputQueueCount(), 0);
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(comm.Handle(), kInvalidPort);
}

TEST(CommXLines, OnlyTrueRaisesALine) {
    FakeCommDriver driver;
    TCommX comm(driver);
    comm.Open();
    driver.ClearLog();
    comm.SetRTS(true);
    comm.SetRTS(false);
    comm.SetDTR(true);
    comm.SetDTR(false);
    EXPECT_EQ(driver.Log(), (Lines{"Escape SETRTS", "Escape CLRRTS", "Escape SETDTR", "Escape CLRDTR"}));
}

TEST(CommXRecord, FlagWordLandsInTheDcbBitFields) {
    TCommConfig config;
    config.Flags = FlowControlFlags(cfcXonXoff);
    DCB dcb;
    static_assert(sizeof dcb == sizeof config);
    std::memcpy(&dcb, &config, sizeof dcb);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fOutX, 1u);
    EXPECT_EQ(dcb.fInX, 1u);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    config.Flags = FlowControlFlags(cfcRtsCts);
    std::memcpy(&dcb, &config, sizeof dcb);
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
}

// An open that takes seconds, as a Bluetooth port's can, and the fixed pauses of Open and Close:
// with messages handled while waiting, the owner thread's messages (a tray menu's, a timer's) are
// handled meanwhile, and the driver sees the same calls in the same order.
TEST_F(CommXFakeTest, WaitsThatHandleMessagesLetTheOwnerThreadsMessagesThroughASlowOpenAndTheClose) {
    std::atomic<int> handled{0};
    plat::TUtilWindow owner([&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_APP) return false;
        ++handled;
        result = 0;
        return true;
    });
    bool handledInsideOpen = false;
    driver.whileOpening = [&] {
        // The driver's open holds its caller (handling no messages) until the message was
        // handled, at most 3 s.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (handled.load() < 1 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        handledInsideOpen = handled.load() >= 1;
    };
    driver.logPauses = false;
    comm.SetHandleMessagesWhileWaiting(true);
    ASSERT_TRUE(::PostMessageW(owner.Handle(), WM_APP, 0, 0));
    comm.Open();
    EXPECT_TRUE(handledInsideOpen) << "the owner thread's message waited for the open";
    ASSERT_TRUE(comm.IsOpen());
    const std::initializer_list<const char*> driverCalls = {
        "OpenPort", "SetupComm", "PurgeComm", "GetCommState", "SetCommState", "SetCommTimeouts", "SetCommMask"};
    const Lines opened = Only(driver.Log(), driverCalls);

    ASSERT_TRUE(::PostMessageW(owner.Handle(), WM_APP, 0, 0));
    comm.Close();
    EXPECT_EQ(handled.load(), 2) << "the owner thread's message waited for the close";

    // The same calls as an open that holds the thread.
    driver.ClearLog();
    driver.whileOpening = nullptr;
    comm.SetHandleMessagesWhileWaiting(false);
    comm.Open();
    EXPECT_EQ(Only(driver.Log(), driverCalls), opened);
    comm.Close();
}

// A handler that runs while Close waits and closes and opens the port again (what a retry on a
// device message did): the inner Close leaves the job to the outer one and the inner Open finds
// the port still open, so no thread of a second open is left behind by the outer Close.
TEST_F(CommXFakeTest, ACloseAndOpenFromAHandlerWhileCloseWaitsNestNothing) {
    std::string nestedOpen = "not run";
    plat::TUtilWindow owner([&](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_APP) return false;
        comm.Close();
        nestedOpen = OpenError(comm);
        result = 0;
        return true;
    });
    comm.SetHandleMessagesWhileWaiting(true);
    comm.Open();
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent"));
    ASSERT_TRUE(::PostMessageW(owner.Handle(), WM_APP, 0, 0));
    comm.Close();
    EXPECT_EQ(nestedOpen, commmsg::kAlreadyOpen);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.TransmitThread(), nullptr);
    EXPECT_EQ(comm.ReceiveThread(), nullptr);
    EXPECT_EQ(driver.Count("OpenPort"), 1);
    EXPECT_EQ(driver.Count("ClosePort"), 1);
}

}  // namespace
}  // namespace velorin
