// When scans are handled: one handling message at a time, never a handling inside another while
// a block is typed (typing handles messages), and no bytes left behind without a wake-up.

#include "velorin/app/scan/scan_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velorin {
namespace {

// A window whose message loop is played here: the queue of handling messages, the scan timer
// (periodic, as SetTimer's), the driver's clock and the typing of each block, during which a
// script of events runs as the messages handled between keys would.
class ScriptedWindow final : public TScanSchedulerSeam {
public:
    explicit ScriptedWindow(int gapMs) : assembler(TScanLimits{.GapMs = gapMs}) {}

    TScanAssembler assembler;
    TScanScheduler scheduler{assembler, *this};
    std::map<std::size_t, std::vector<std::string>> whileTyping;  // by the block's number

    std::vector<std::string> routed;    // each block's bytes, "|" after a scan's last block
    std::vector<std::string> afterEnd;  // what was done once the program was ending
    int mostQueued = 0;
    int postsWhileTyping = 0;
    int deepest = 0;
    int failures = 0;
    bool routedWhileTyping = false;  // BlocksRouted came while a block was being typed
    int routedInPortAction = 0;
    int queued = 0;
    bool ending = false;

    struct Timer {
        std::uint64_t due;
        std::uint32_t interval;
    };
    std::optional<Timer> timer;
    std::uint64_t now = 0;
    std::vector<std::pair<std::string, std::uint64_t>> driver;  // bytes not yet read, their arrival

    // receive X: bytes arrive and the receive handler reads them; driver X: bytes arrive and wait
    // in the driver (their notification came while a read ran); wait N: N ms pass; pump: the
    // messages handled between two keys; handle: the handling message or the timer comes now;
    // loop: the message loop runs until it has nothing to do; end: the exit command; raise: the
    // block being typed raises; refuse / accept: posts are refused from now on, or taken;
    // action: a port action begins (its waits handle messages: pump); over: it has ended.
    void Run(const std::vector<std::string>& events) {
        for (const std::string& event : events) {
            const std::size_t space = event.find(' ');
            const std::string verb = event.substr(0, space);
            const std::string argument = space == std::string::npos ? std::string() : event.substr(space + 1);
            if (verb == "receive") {
                assembler.Add(argument, now);
                scheduler.BytesAdded();
            } else if (verb == "driver") {
                driver.emplace_back(argument, now);
            } else if (verb == "wait") {
                now += std::stoul(argument);
            } else if (verb == "pump") {
                Pump();
            } else if (verb == "handle") {
                scheduler.HandleScans();
            } else if (verb == "loop") {
                Loop();
            } else if (verb == "end") {
                ending = true;
            } else if (verb == "raise") {
                throw std::runtime_error("unclosed brace");
            } else if (verb == "action") {
                portAction_ = true;
            } else if (verb == "over") {
                portAction_ = false;
                scheduler.PortActionsOver();
            } else if (verb == "refuse" || verb == "accept") {
                refusePosts_ = verb == "refuse";
            } else {
                ADD_FAILURE() << "no event '" << event << "'";
            }
        }
    }

    // The program's message loop: posted messages first, then the timer; it ends with the program.
    void Loop() {
        for (int round = 0; round < 1000 && !ending; ++round) {
            if (queued > 0) {
                --queued;
                scheduler.HandleScans();
            } else if (timer) {
                now = std::max(now, timer->due);
                timer->due = now + timer->interval;
                scheduler.HandleScans();
            } else {
                return;
            }
        }
    }

private:
    void Pump() {
        while (queued > 0) {
            --queued;
            scheduler.HandleScans();
        }
        if (timer && now >= timer->due) {
            timer->due = now + timer->interval;
            scheduler.HandleScans();
        }
    }

    bool PostScanHandling() override {
        if (depth_ > 0) ++postsWhileTyping;
        if (refusePosts_) return false;
        mostQueued = std::max(mostQueued, ++queued);
        return true;
    }
    void StartScanTimer(std::uint32_t delayMs) override {
        if (ending) afterEnd.push_back("timer");
        timer = Timer{now + delayMs, delayMs};
    }
    void StopScanTimer() override { timer.reset(); }
    bool ProgramEnding() override { return ending; }
    std::uint64_t ScanClockMs() override { return now; }
    void ReadWaitingBytes() override {
        for (const auto& [bytes, arrived] : driver) assembler.Add(bytes, arrived);
        driver.clear();
    }
    void RouteBlock(const TScanBlock& block) override {
        if (ending) afterEnd.push_back("route");
        if (portAction_) ++routedInPortAction;
        const std::size_t number = routed.size();
        routed.push_back(block.Bytes + (block.EndsScan ? "|" : ""));
        deepest = std::max(deepest, ++depth_);
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        now += kTypingMs;
        if (const auto script = whileTyping.find(number); script != whileTyping.end()) Run(script->second);
    }
    void RouteFailed() override { ++failures; }
    void BlocksRouted() override { routedWhileTyping = routedWhileTyping || depth_ > 0; }
    bool PortActionRuns() override { return portAction_; }

    static constexpr std::uint64_t kTypingMs = 20;
    int depth_ = 0;
    bool refusePosts_ = false;
    bool portAction_ = false;
};

struct ScheduleCase {
    const char* name;
    int gapMs;
    std::vector<std::string> script;  // then the message loop runs until it has nothing to do
    std::map<std::size_t, std::vector<std::string>> whileTyping;
    std::vector<std::string> expected;  // the blocks routed, in order
    int failures = 0;
};

const ScheduleCase kCases[] = {
    {"a scan is typed once the line has been quiet for the gap: the timer wakes the loop",
     50,
     {"receive 4901\r"},
     {},
     {"4901\r|"}},
    {"a scan received while another is typed waits its turn and needs no message of its own",
     50,
     {"receive AAA\r", "loop"},
     {{0, {"receive BBB\r", "pump", "wait 60", "pump"}}},
     {"AAA\r|", "BBB\r|"}},
    {"the handling message or the timer inside a block's typing does not begin another handling",
     0,
     {"receive A", "receive B"},
     {{0, {"receive C", "handle", "pump"}}},
     {"A|", "B|", "C|"}},
    {"bytes short of their gap when the typing ends: the timer wakes the loop for them",
     50,
     {"receive AAA\r", "loop"},
     {{0, {"receive BBB\r"}}},
     {"AAA\r|", "BBB\r|"}},
    {"bytes left in the driver by a receive that could not read are read before the next block",
     50,
     {"receive AAA\r", "loop"},
     {{0, {"driver CCC\r"}}},
     {"AAA\r|", "CCC\r|"}},
    {"bytes waiting in the driver are read before the scan is ended: they may belong to it",
     50,
     {"receive 12", "wait 30", "driver 34"},
     {},
     {"1234|"}},
    {"many receives before the loop runs: one message",
     0,
     {"receive A", "receive B", "receive C"},
     {},
     {"A|", "B|", "C|"}},
    {"a refused post is made again at the next receive",
     0,
     {"refuse", "receive A", "accept", "receive B"},
     {},
     {"A|", "B|"}},
    {"a block whose typing raises: the error is shown and the blocks behind it are typed",
     0,
     {"receive A", "receive B"},
     {{0, {"raise"}}},
     {"A|", "B|"},
     1},
    {"the exit command while a block is typed: the blocks behind it are not typed",
     0,
     {"receive A", "receive B"},
     {{0, {"end"}}},
     {"A|"}},
    {"the exit command while a block is typed: no timer for the bytes that came meanwhile",
     50,
     {"receive A\r", "loop"},
     {{0, {"receive B\r", "end"}}},
     {"A\r|"}},
    // A reader's close waits with messages handled: another reader's scans must not be typed
    // there, or the close (and the tray, and that reader's next open) waits for their typing.
    {"a scan that comes during a port action is typed after it, not inside its waits",
     0,
     {"action", "receive A", "pump", "handle", "pump", "over"},
     {},
     {"A|"}},
    {"a scan whose gap ends during a port action: the timer there is put off too",
     50,
     {"receive A\r", "action", "wait 60", "pump", "wait 60", "pump", "over"},
     {},
     {"A\r|"}},
    {"a port action inside a block's typing: the blocks behind it come after it, in order",
     0,
     {"receive A", "receive B"},
     {{0, {"action", "receive C", "pump", "over"}}},
     {"A|", "B|", "C|"}},
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class ScanSchedulerCases : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScanSchedulerCases, OneHandlingAtATimeNothingLeftBehind) {
    const ScheduleCase& c = GetParam();
    ScriptedWindow window(c.gapMs);
    window.whileTyping = c.whileTyping;
    window.Run(c.script);
    window.Loop();

    EXPECT_EQ(window.routed, c.expected);
    EXPECT_EQ(window.failures, c.failures);
    EXPECT_LE(window.deepest, 1) << "a block was typed inside another's typing";
    EXPECT_LE(window.mostQueued, 1) << "more than one handling message on its way";
    EXPECT_EQ(window.postsWhileTyping, 0) << "a message posted for bytes the running handling takes";
    EXPECT_FALSE(window.routedWhileTyping) << "the journal's moment came while a block was typed";
    EXPECT_EQ(window.routedInPortAction, 0) << "a block typed inside a port action's waits";
    EXPECT_FALSE(window.scheduler.Handling());
    EXPECT_EQ(window.afterEnd, std::vector<std::string>()) << "typed or scheduled after the exit command";
    if (!window.ending) {
        // Nothing waits without a message or a timer that will come for it.
        EXPECT_TRUE(window.driver.empty());
        EXPECT_EQ(window.assembler.PendingBytes(), 0u);
        EXPECT_FALSE(window.timer.has_value());
        EXPECT_EQ(window.queued, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScanSchedulerCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScheduleCase>& param) {
                             return "case" + std::to_string(param.index);
                         });

TEST(ScanScheduler, TheTimerWaitsForTheNextDueBlockWithinOneMillisecondAndAMinute) {
    struct Case {
        std::uint64_t due;
        std::uint64_t now;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {100, 40, 60},
        {100, 99, 1},
        {100, 100, 1},  // due now: a timer of 0 would not wait at all
        {100, 150, 1},  // overdue
        {60100, 100, 60000},
        {600100, 100, 60000},
        {0x1'0000'0064, 100, 60000},  // more than 32 bits away
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanTimerDelayMs(c.due, c.now), c.expected) << c.due << " at " << c.now;
    }
}

// A failure outside a block's typing (the read of waiting bytes runs out of memory) reaches the
// message loop's error display; the scans that come after it are still typed.
TEST(ScanScheduler, AFailureOutsideTheTypingLeavesNoHandlingBehind) {
    struct FailingRead final : TScanSchedulerSeam {
        TScanAssembler assembler{TScanLimits{.GapMs = 0}};
        TScanScheduler scheduler{assembler, *this};
        bool failRead = true;
        std::vector<std::string> routed;
        bool PostScanHandling() override { return true; }
        void StartScanTimer(std::uint32_t) override {}
        void StopScanTimer() override {}
        bool ProgramEnding() override { return false; }
        std::uint64_t ScanClockMs() override { return 0; }
        void ReadWaitingBytes() override {
            if (std::exchange(failRead, false)) throw std::bad_alloc();
        }
        void RouteBlock(const TScanBlock& block) override { routed.push_back(block.Bytes); }
        void RouteFailed() override {}
        void BlocksRouted() override {}
    } window;
    window.assembler.Add("4901234567894", 0);
    window.scheduler.BytesAdded();
    EXPECT_THROW(window.scheduler.HandleScans(), std::bad_alloc);
    EXPECT_FALSE(window.scheduler.Handling());
    window.scheduler.HandleScans();
    EXPECT_EQ(window.routed, std::vector<std::string>{"4901234567894"});
}

}  // namespace
}  // namespace velorin
