/*
 * Runs the receive loop, the half-duplex line switching and the block writer against a fake driver
 * that records its calls. The loop runs on a thread of its own: it waits for comm events or polls
 * the queue, notes arrival times and sends notifications, which the tests collect as text. Tests
 * change the line state or fire events, wait until the log or the notifications show that the loop
 * has reacted, and compare the whole list after stopping it. The send tests run on the test's own
 * thread and need no waiting.
 */
#include "velorin/commx/comm_transfer.h"

#include "fake_comm_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velorin {
namespace {

using testing::FakeCommDriver;
using testing::Hex;
using Lines = std::vector<std::string>;

// Notify runs on the loop's thread while the test reads, so the mutex guards the list and Get
// returns a copy.
class RecordingNotifier final : public CommNotifier {
public:
    void Notify(std::uint32_t message, std::uint32_t lParam) override {
        std::lock_guard<std::mutex> lock(m_);
        const char* name = message == CXM_RECEIVE ? "receive"
                           : message == CXM_BREAK ? "break"
                           : message == CXM_GONE  ? "gone"
                                                  : "error";
        lines_.push_back(std::string(name) + " " + Hex(lParam));
    }
    Lines Get() {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }
    // Gives up after 5000 sleeps of a millisecond or more, so a loop that stays silent fails the
    // test instead of hanging it. It accepts more notifications than asked for; surplus ones show
    // up only when the full list is compared.
    bool WaitFor(std::size_t count) {
        for (int i = 0; i < 5000; ++i) {
            if (Get().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    std::mutex m_;
    Lines lines_;
};

// The receive loop on a thread of its own, stopped as Close stops it.
class ReceiveLoopTest : public ::testing::Test {
protected:
    FakeCommDriver driver;
    RecordingNotifier notifier;
    std::unique_ptr<CommIo> wake = driver.CreateIo(false);
    std::uint32_t mask = 0;
    std::atomic<bool> terminated{false};
    TReadTally reads;
    TArrivalLog arrivals;
    std::thread loop;

    void Start() {
        loop = std::thread([this] {
            RunReceiveLoop(driver, FakeCommDriver::kPort, *wake, mask, terminated, reads, arrivals, notifier);
        });
    }
    void Stop() {
        // The flag is set before the signal, so that the woken loop finds it set and does not go
        // back to waiting. After the join the test can read what the loop wrote without a lock.
        terminated = true;
        driver.SignalIo(*wake);
        loop.join();
    }
    // A failed ASSERT leaves the test with the loop still running, and destroying a joinable
    // std::thread ends the process. Stopping here also ends the loop before the members it refers
    // to are destroyed.
    ~ReceiveLoopTest() override {
        if (loop.joinable()) Stop();
    }
};

TEST_F(ReceiveLoopTest, EachWakeReportsErrorThenBreakThenData) {
    Start();
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent"));
    driver.SetLine(kCeRxParity | kCeBreak | 0x0001, 5);  // overflow and break bits are not reported
    driver.FireEvent(kEvBreak | kEvRxChar);
    ASSERT_TRUE(notifier.WaitFor(3));
    // The second wait shows that the loop has finished with the first event. Changing the line
    // state earlier could mix the two events' errors.
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent", 2));
    driver.SetLine(kCeOverrun | kCeFrame, 0);
    driver.FireEvent(kEvErr);
    ASSERT_TRUE(notifier.WaitFor(4));
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent", 3));
    driver.SetLine(0x0001, 0);
    driver.FireEvent(kEvErr);  // an overflow alone: nothing
    // A further wait proves that the overflow was handled, so the absence of a notification means
    // it was ignored and not merely pending.
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent", 4));
    Stop();
    EXPECT_EQ(notifier.Get(), (Lines{"error 0x4", "break 0x41", "receive 0x0", "error 0xA"}));
    EXPECT_EQ(driver.Log().back(), "SetCommMask 0x0");
}

TEST_F(ReceiveLoopTest, StopsWithoutReportingWhenWoken) {
    Start();
    ASSERT_TRUE(driver.WaitForLog("WaitCommEvent"));
    driver.SetLine(kCeFrame, 3);
    Stop();
    EXPECT_TRUE(notifier.Get().empty());
    // The first entry comes from the fixture's own wake object. No ClearCommError follows the
    // wait, so the loop stopped without looking at the frame error and the three bytes that were
    // pending.
    EXPECT_EQ(driver.Log(), (Lines{"CreateIo auto", "WaitCommEvent", "SetCommMask 0x0"}));
}

TEST_F(ReceiveLoopTest, WaitsEndingWithoutEventTurnIntoPollingOfTheQueue) {
    // Wine on a pty: the wait ends at once with no event.
    driver.FireEvent(0);
    Start();
    ASSERT_TRUE(driver.WaitForLog("ClearCommError", 3));
    driver.SetLine(0, 4);
    ASSERT_TRUE(notifier.WaitFor(1));
    // Unread bytes are not reported again; more bytes are.
    const int polls = driver.Count("ClearCommError");
    ASSERT_TRUE(driver.WaitForLog("ClearCommError", polls + 5));
    EXPECT_EQ(notifier.Get().size(), 1u);
    driver.SetLine(kCeFrame | kCeBreak, 6);
    ASSERT_TRUE(notifier.WaitFor(4));
    // All six read, then one more byte: the count is back to one, but the byte is new.
    reads.BeginRead();
    // The queue is emptied between BeginRead and EndRead, so the loop does not take the drop for a
    // change before the six bytes are counted as read. Afterwards 6 read plus 1 queued makes 7
    // arrived, more than the 6 already reported, hence a new notification.
    driver.SetLine(0, 0);
    reads.EndRead(6);
    ASSERT_TRUE(driver.WaitForLog("ClearCommError", driver.Count("ClearCommError") + 2));
    driver.SetLine(0, 1);
    ASSERT_TRUE(notifier.WaitFor(5));
    Stop();
    EXPECT_EQ(notifier.Get(), (Lines{"receive 0x0", "error 0x8", "break 0x41", "receive 0x0", "receive 0x0"}));
    // Once polling has begun the loop does not return to waiting for comm events.
    EXPECT_EQ(driver.Count("WaitCommEvent"), 1);
}

TEST_F(ReceiveLoopTest, NotesWhenBytesArriveWhetherOrNotTheOwnerReadsThem) {
    driver.FireEvent(0);  // polling, as under Wine
    driver.clock = 1000;
    driver.SetLine(0, 3);
    Start();
    ASSERT_TRUE(notifier.WaitFor(1));
    driver.clock = 1030;
    driver.SetLine(0, 5);
    ASSERT_TRUE(notifier.WaitFor(2));
    // A read of four bytes runs while one more arrives: that look counts nothing.
    reads.BeginRead();
    driver.clock = 1100;
    driver.SetLine(0, 2);
    ASSERT_TRUE(driver.WaitForLog("ClearCommError", driver.Count("ClearCommError") + 2));
    // The total becomes 4 read plus 2 queued = 6, one more than the 5 noted at 1030, so the sixth
    // byte gets the time 1100. Without the pause during the read, the loop would have seen only
    // the 2 still queued.
    reads.EndRead(4);
    ASSERT_TRUE(notifier.WaitFor(3));
    Stop();
    EXPECT_EQ(arrivals.Take(0, 6, 5000), (std::vector<TArrivalRun>{{3, 1000}, {2, 1030}, {1, 1100}}));
}

TEST_F(ReceiveLoopTest, AGonePortIsReportedOnceAndWaitsForCloseWithoutSpinning) {
    struct Case {
        const char* name;
        bool polling;  // the port answered at first, as a pty under Wine does until its far end goes
    };
    // Either the first wait fails outright or the port disappears after some polls; both must end
    // in a single "gone".
    for (const Case c : {Case{"waiting for comm events", false}, Case{"polling", true}}) {
        SCOPED_TRACE(c.name);
        FakeCommDriver gone;
        RecordingNotifier seen;
        TReadTally tally;
        TArrivalLog log;
        std::atomic<bool> stop{false};
        std::unique_ptr<CommIo> wakeIo = gone.CreateIo(false);
        std::uint32_t waitMask = 0;
        if (c.polling) gone.FireEvent(0);
        else gone.waitFails = true, gone.portGone = true;
        std::thread thread([&] { RunReceiveLoop(gone, FakeCommDriver::kPort, *wakeIo, waitMask, stop, tally, log, seen); });
        if (c.polling) {
            ASSERT_TRUE(gone.WaitForLog("ClearCommError", 3));
            gone.portGone = true;
        }
        ASSERT_TRUE(seen.WaitFor(1));
        const int looks = gone.Count("ClearCommError");
        // Time enough for a spinning loop to add calls to the log; the counts below must not have
        // moved.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(gone.Count("WaitCommEvent"), 1);
        EXPECT_EQ(gone.Count("ClearCommError"), looks);
        stop = true;
        gone.SignalIo(*wakeIo);
        thread.join();
        EXPECT_EQ(seen.Get(), (Lines{"gone 0x0"}));
    }
}

TEST(HalfDuplex, RtsIsTurnedAroundEachBatch) {
    struct Case {
        int flow;
        Lines begin, end;
    };
    // The third argument, 2, is the pause after RTS is switched for sending and again before it is
    // switched back. The two half-duplex settings mirror each other: cfcHalfHigh raises RTS to
    // send, cfcHalfLow lowers it. The other settings, and ordinals outside the enumeration, leave
    // the line alone.
    const std::vector<Case> cases = {
        {cfcHalfHigh, {"Pause 50", "Escape SETRTS", "Pause 2"}, {"Pause 2", "Escape CLRRTS"}},
        {cfcHalfLow, {"Pause 50", "Escape CLRRTS", "Pause 2"}, {"Pause 2", "Escape SETRTS"}},
        {cfcRtsCts, {}, {}},
        {cfcDtrDsr, {}, {}},
        {cfcXonXoff, {}, {}},
        {cfcNone, {}, {}},
        {9, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        FakeCommDriver driver;
        BeginHalfDuplexSend(driver, FakeCommDriver::kPort, static_cast<TCommFlowCtrls>(c.flow), 2);
        EXPECT_EQ(driver.Log(), c.begin);
        driver.ClearLog();
        EndHalfDuplexSend(driver, FakeCommDriver::kPort, static_cast<TCommFlowCtrls>(c.flow), 2);
        EXPECT_EQ(driver.Log(), c.end);
    }
}

class WriteBlockTest : public ::testing::Test {
protected:
    FakeCommDriver driver;
    RecordingNotifier notifier;
    std::unique_ptr<CommIo> io = driver.CreateIo(true);
    std::mutex writeLock;
    const std::string data = "0123456789";

    void Write(bool stop = false) {
        // Drops the fixture's CreateIo entry and those of any earlier write.
        driver.ClearLog();
        WriteBlock(driver, FakeCommDriver::kPort, *io, writeLock, reinterpret_cast<const std::uint8_t*>(data.data()),
                   static_cast<std::uint32_t>(data.size()), [stop] { return stop; }, notifier);
    }
    Lines Writes() {
        Lines writes;
        for (const std::string& line : driver.Log()) {
            if (line.starts_with("WriteFile")) writes.push_back(line);
        }
        return writes;
    }
};

// A write that ends short without an error counts as finished: four of ten bytes go out, the other
// six are not tried again, and nobody is notified.
TEST_F(WriteBlockTest, AShortWriteWithoutErrorDropsTheRest) {
    driver.writeLimit = 4;
    Write();
    EXPECT_EQ(Writes(), Lines{"WriteFile 10"});
    EXPECT_EQ(driver.Written(), "0123");
    EXPECT_TRUE(notifier.Get().empty());
}

// Each attempt takes three bytes and fails, and the next starts after them: 10, 7, 4, and then 1,
// which is within the limit and succeeds.
TEST_F(WriteBlockTest, AFailedBackgroundWriteIsReportedAndItsRestTriedAgain) {
    driver.writeLimit = 3;
    driver.failShortWrites = true;
    driver.SetLine(kCeOverrun, 0);
    Write();
    EXPECT_EQ(Writes(), (Lines{"WriteFile 10", "WriteFile 7", "WriteFile 4", "WriteFile 1"}));
    EXPECT_EQ(driver.Written(), data);
    EXPECT_EQ(notifier.Get(), Lines{"error 0x2"});  // the error state is cleared by the first report
}

// Unlike a write that fails after it has started, this one is not repeated. Only the frame error
// is reported; the 0x0100 bit is masked out.
TEST_F(WriteBlockTest, AWriteThatFailsAtOnceIsReportedAndGivenUp) {
    driver.failWrites = true;
    driver.SetLine(kCeFrame | 0x0100, 0);
    Write();
    EXPECT_EQ(Writes(), Lines{"WriteFile 10"});
    EXPECT_EQ(notifier.Get(), Lines{"error 0x8"});
}

// The stop condition is asked before the first write, so a block that was already cancelled sends
// nothing at all.
TEST_F(WriteBlockTest, NothingIsWrittenOnceStopped) {
    Write(true);
    EXPECT_TRUE(Writes().empty());
}

}  // namespace
}  // namespace velorin
