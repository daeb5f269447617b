// The port's one owner: events that come while the port is being opened or closed (its waits
// handle messages) are handled after that action, never inside it.

#include "velorin/app/port/port_keeper.h"

#include <gtest/gtest.h>

#include <optional>

#include <stdexcept>
#include <string>
#include <vector>

namespace velorin {
namespace {

// A port whose close and open record themselves and, the first time, let a burst of messages in
// (as the real waits do), feeding them to the keeper.
class ScriptedPort final : public TPortKeeperSeam {
public:
    TPortCondition condition = TPortCondition::Closed;
    std::vector<TOpenOutcome> outcomes;  // of the opens in turn; Opened when used up
    std::string burst;                   // the messages of the first action: see Feed
    std::vector<std::string> log;
    // Here depth counts the actions running now, and deepest keeps its highest value. Above 1 it
    // means that the keeper started an action inside another.
    int depth = 0;
    int deepest = 0;
    int failures = 0;
    TPortKeeper* keeper = nullptr;
    std::optional<TOpenOutcome> follow;  // what a look for the followed reader opens; none: no port
    bool onFollowed = false;
    TOpenOutcome configuredTrial = TOpenOutcome::Missing;  // what a trial of the configured port finds

    TPortCondition Condition() override { return condition; }
    void ClosePort() override {
        Enter("close");
        // Set after Enter has fed the burst, so those events still meet the port in its old
        // condition.
        condition = TPortCondition::Closed;
        Leave();
    }
    TOpenOutcome OpenPort() override {
        Enter("open");
        // Each open takes the next outcome. With one Missing listed, the first open fails and the
        // second succeeds.
        const TOpenOutcome outcome = opens_ < outcomes.size() ? outcomes[opens_] : TOpenOutcome::Opened;
        ++opens_;
        condition = outcome == TOpenOutcome::Opened ? TPortCondition::Open : TPortCondition::Closed;
        // Whatever the outcome, the port is no longer the followed one after an open of the
        // configured port.
        onFollowed = false;
        Leave();
        return outcome;
    }
    std::optional<TOpenOutcome> OpenFollowedPort() override {
        // Returns before Enter, so a look that finds no reader leaves no entry in the log.
        if (!follow) return std::nullopt;
        Enter("follow");
        condition = *follow == TOpenOutcome::Opened ? TPortCondition::Open : TPortCondition::Closed;
        onFollowed = condition == TPortCondition::Open;
        Leave();
        return follow;
    }
    bool OnFollowedPort() override { return onFollowed; }
    TOpenOutcome TryConfiguredPort() override {
        // Logged without Enter: a trial neither lets the burst in nor counts as a running action,
        // and it leaves the condition alone.
        log.push_back("try");
        return configuredTrial;
    }
    void StateChanged() override {}
    void DeferredActionFailed() override { ++failures; }

    // g gone, t retry timer, d device arrival, r resume, u a user action that reopens the port,
    // x a user action that fails.
    void Feed(const std::string& events) {
        for (const char event : events) {
            switch (event) {
            case 'g': keeper->Handle(TPortEvent::Gone); break;
            case 't': keeper->Handle(TPortEvent::RetryTimer); break;
            case 'd': keeper->Handle(TPortEvent::DeviceArrived); break;
            case 'r': keeper->Handle(TPortEvent::Resumed); break;
            case 'u': keeper->RunUserAction([this] { UserReopen(); }); break;
            case 'x': keeper->RunUserAction([] { throw std::runtime_error("refused"); }); break;
            // FAIL returns from Feed, so the events after an unknown one are not sent.
            default: FAIL() << "no event '" << event << "'";
            }
        }
    }

private:
    void Enter(const std::string& what) {
        log.push_back(what);
        deepest = std::max(deepest, ++depth);
        // The exchange empties burst before feeding it, so an action started from within finds
        // nothing to feed and the burst comes only once. As depth is already raised, such a nested
        // action would be recorded at depth 2.
        if (!burst.empty()) Feed(std::exchange(burst, ""));
    }
    void Leave() { --depth; }
    // Succeeds without touching opens_, so a user's action uses up none of the listed outcomes.
    void UserReopen() {
        Enter("user");
        condition = TPortCondition::Open;
        Leave();
    }
    std::size_t opens_ = 0;
};

// One row of the event table. The strings first and burst use the letters of Feed, and expected is
// the complete log, so an extra action fails the test just as a lacking one does.
struct KeeperCase {
    const char* name;
    TPortCondition start;
    std::string first;  // the events that start it
    std::string burst;  // what comes while the first action runs
    std::vector<TOpenOutcome> outcomes;
    std::vector<std::string> expected;
};

constexpr auto kOpen = TPortCondition::Open;
constexpr auto kGone = TPortCondition::Gone;
constexpr auto kClosed = TPortCondition::Closed;
constexpr auto kMissing = TOpenOutcome::Missing;

// In the first row, g closes the gone port and the whole burst then leads to a single open, which
// succeeds as no outcome is listed. In the second, t closes and opens, the open finds the port
// missing, and the events that waited cause one more open. In the fourth, the user's action leaves
// the port open, so the waiting d has nothing left to do.
const KeeperCase kCases[] = {
    {"device and resume messages while a gone port closes: one retry after the close",
     kGone,
     "g",
     "drdrdrdrdrdrdrdrtdrg",
     {},
     {"close", "open"}},
    {"the retry's own close of a gone port, with messages meanwhile",
     kGone,
     "t",
     "dddrrrg",
     {kMissing},
     {"close", "open", "open"}},
    {"messages while an open of a missing port runs: one more open after it",
     kClosed,
     "d",
     "dddrrrtt",
     {kMissing, kMissing},
     {"open", "open"}},
    {"a user's action during a retry runs after it, and the retry then finds the port open",
     kClosed,
     "t",
     "ud",
     {kMissing},
     {"open", "user"}},
    {"a user's action wins over a gone close waiting with it", kGone, "t", "gu", {}, {"close", "user"}},
    {"events during a user's action are handled after it", kGone, "u", "gdr", {}, {"user"}},
    {"a user's action with nothing running runs at once", kClosed, "u", "", {}, {"user"}},
    {"two user actions during a close run in their order", kGone, "g", "uu", {}, {"close", "user", "user"}},
    {"retry events on an open port do nothing", kOpen, "tdr", "", {}, {}},
    {"a gone event for a port that is open again closes nothing", kOpen, "g", "", {}, {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const KeeperCase& c, std::ostream* os) { *os << c.name; }

class PortKeeperCases : public ::testing::TestWithParam<KeeperCase> {};

TEST_P(PortKeeperCases, OneActionAtATimeEventsAfterIt) {
    const KeeperCase& c = GetParam();
    ScriptedPort port;
    TPortKeeper keeper(port);
    // The port and the keeper refer to each other, so this link can be set only once both exist,
    // and must be set before any event is fed.
    port.keeper = &keeper;
    port.condition = c.start;
    port.burst = c.burst;
    port.outcomes = c.outcomes;
    port.Feed(c.first);
    EXPECT_EQ(port.log, c.expected);
    EXPECT_LE(port.deepest, 1) << "a port action ran inside another";
    // Everything that waited must have been handled by the time the first event returns.
    EXPECT_FALSE(keeper.Busy());
}

INSTANTIATE_TEST_SUITE_P(Events, PortKeeperCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeeperCase>& param) {
                             // GoogleTest does not allow blanks or punctuation such as colons in
                             // test names, so the row's index is used instead of its descriptive
                             // name.
                             return "case" + std::to_string(param.index);
                         });

TEST(PortKeeper, AUsersActionRunAtOnceRaisesToItsCallerOneThatWaitedGoesToTheDisplay) {
    ScriptedPort port;
    TPortKeeper keeper(port);
    port.keeper = &keeper;
    // Nothing is running, so the exception passes through RunUserAction to the caller. The keeper
    // must still come out idle, or later events would wait for an action that has already ended.
    EXPECT_THROW(port.Feed("x"), std::runtime_error);
    EXPECT_EQ(port.failures, 0);
    EXPECT_FALSE(keeper.Busy());

    // Now the failing action arrives while d is opening the port. It has to wait, so its error is
    // reported through DeferredActionFailed and Feed returns normally. The log holds only the
    // open, because the failing action records nothing.
    port.burst = "x";
    port.Feed("d");
    EXPECT_EQ(port.failures, 1);
    EXPECT_EQ(port.log, (std::vector<std::string>{"open"}));
}

struct IntervalCase {
    TPortCondition condition;
    std::vector<TOpenOutcome> outcomes;  // of the retry made first (none: no retry)
    std::uint32_t expected;
};

// The interval follows the latest outcome: in the last row a refusal and then a missing port give
// the interval for a missing one. An open port needs no retry and gives 0.
TEST(PortKeeper, RetriesEverySecondForAMissingPortEveryTenSecondsForARefusingOne) {
    const IntervalCase cases[] = {
        {kOpen, {}, 0},
        {kGone, {}, kRetryMissingMs},
        {kClosed, {kMissing}, kRetryMissingMs},
        {kClosed, {TOpenOutcome::Refused}, kRetryRefusedMs},
        {kClosed, {TOpenOutcome::Refused, kMissing}, kRetryMissingMs},
    };
    for (const IntervalCase& c : cases) {
        ScriptedPort port;
        TPortKeeper keeper(port);
        port.keeper = &keeper;
        port.condition = c.condition;
        port.outcomes = c.outcomes;
        // One timer event for each listed outcome. Rows without outcomes feed none, so their
        // interval comes from the condition alone.
        for (std::size_t i = 0; i < c.outcomes.size(); ++i) port.Feed("t");
        EXPECT_EQ(keeper.RetryIntervalMs(), c.expected) << port.log.size() << " retries";
    }
}

TEST(PortKeeper, TheRetryTimerIsSetOnlyWhenItsIntervalChanges) {
    struct Step {
        const char* what;
        TPortCondition condition;
        TOpenOutcome outcome;
        bool onFollowed;
        std::optional<std::uint32_t> expected;  // how the window sets the timer; none: left running
    };
    const auto kOpened = TOpenOutcome::Opened;
    const auto kRefused = TOpenOutcome::Refused;
    // The intervals behind these steps run 0, missing, missing, missing, refused, refused, 0, 0,
    // missing, missing. A value is expected only where that differs from the step before, because
    // setting a timer again would restart its count; 0 stops it.
    const Step steps[] = {
        {"open from the start: no timer to stop", kOpen, kOpened, false, std::nullopt},
        {"gone", kGone, kOpened, false, kRetryMissingMs},
        {"still gone: the running count goes on", kGone, kOpened, false, std::nullopt},
        {"closed and missing: the same interval", kClosed, kMissing, false, std::nullopt},
        {"refusing its settings", kClosed, kRefused, false, kRetryRefusedMs},
        {"refusing again", kClosed, kRefused, false, std::nullopt},
        {"open", kOpen, kOpened, false, 0u},
        {"open again: nothing to stop", kOpen, kOpened, false, std::nullopt},
        {"on a followed port: the configured one is looked for", kOpen, kOpened, true, kRetryMissingMs},
        {"still followed", kOpen, kOpened, true, std::nullopt},
    };
    ScriptedPort port;
    TPortKeeper keeper(port);
    port.keeper = &keeper;
    // All steps use the same keeper, since each answer depends on the interval the step before
    // left behind. Their order therefore matters.
    for (const Step& step : steps) {
        port.condition = step.condition;
        port.onFollowed = step.onFollowed;
        // The outcome is told to the keeper directly, without an event, so no port action runs and
        // only the timer decision is tested.
        keeper.NoteOpenOutcome(step.outcome);
        EXPECT_EQ(keeper.RetryTimerChange(), step.expected) << step.what;
    }
}

// The trial and the opens have separate outcomes because the configured port can answer the trial
// and be gone again when it is opened.
struct FollowCase {
    const char* name;
    TPortCondition start;
    bool onFollowed;
    TOpenOutcome configuredTrial;
    std::vector<TOpenOutcome> outcomes;  // of the configured port's opens
    std::optional<TOpenOutcome> follow;
    std::vector<std::string> expected;
    bool followedAfter;
    std::uint32_t intervalAfter;
};

TEST(PortKeeper, FollowsTheReaderOnlyWhileTheConfiguredPortIsMissingAndReturnsToIt) {
    const auto kOpened = TOpenOutcome::Opened;
    const auto kRefused = TOpenOutcome::Refused;
    // The reader is looked for only after an open that found the configured port missing; a
    // refusal does not lead to it. In the row where the configured port comes back and goes again,
    // try succeeds, close leaves the followed port, open finds the port missing, and follow
    // returns to the reader.
    const FollowCase cases[] = {
        {"configured missing, the reader elsewhere", kClosed, false, kMissing, {kMissing}, kOpened,
         {"open", "follow"}, true, kRetryMissingMs},
        {"configured missing, no reader to follow", kClosed, false, kMissing, {kMissing}, std::nullopt, {"open"}, false,
         kRetryMissingMs},
        {"configured refuses its settings: no follow", kClosed, false, kMissing, {kRefused}, kOpened,
         {"open"}, false, kRetryRefusedMs},
        {"the configured port there: no follow", kClosed, false, kMissing, {kOpened}, kOpened, {"open"}, false, 0},
        {"on the followed port, the configured one back: it wins", kOpen, true, kOpened, {kOpened}, kOpened,
         {"try", "close", "open"}, false, 0},
        {"on the followed port, the configured one still away", kOpen, true, kMissing, {}, kOpened, {"try"}, true,
         kRetryMissingMs},
        {"on the followed port, the configured one refuses its settings: the followed port stays, looked at seldom",
         kOpen, true, kRefused, {}, kOpened, {"try"}, true, kRetryRefusedMs},
        {"the configured one back but gone again at its open: followed again", kOpen, true, kOpened, {kMissing},
         kOpened, {"try", "close", "open", "follow"}, true, kRetryMissingMs},
        {"the followed port gone: configured first, then the reader", kGone, true, kMissing, {kMissing}, kOpened,
         {"close", "open", "follow"}, true, kRetryMissingMs},
        {"an open configured port is never left", kOpen, false, kOpened, {}, kOpened, {}, false, 0},
    };
    for (const FollowCase& c : cases) {
        ScriptedPort port;
        TPortKeeper keeper(port);
        port.keeper = &keeper;
        port.condition = c.start;
        port.onFollowed = c.onFollowed;
        port.configuredTrial = c.configuredTrial;
        port.outcomes = c.outcomes;
        port.follow = c.follow;
        // One timer event drives every row, including those that start on an open port; there only
        // a followed port leads to a trial.
        port.Feed("t");
        EXPECT_EQ(port.log, c.expected) << c.name;
        EXPECT_EQ(port.onFollowed, c.followedAfter) << c.name;
        // On a followed port the interval stays above 0 although a port is open, so that the
        // configured one goes on being looked for.
        EXPECT_EQ(keeper.RetryIntervalMs(), c.intervalAfter) << c.name;
    }
}

}  // namespace
}  // namespace velorin
