#include "velorin/commx/arrival_log.h"
#include "velorin/commx/receive_hand_over.h"

#include <gtest/gtest.h>

#include <vector>

namespace velorin {
namespace {

using Runs = std::vector<TArrivalRun>;

TEST(ArrivalLog, EachByteTakesTheTimeOfTheFirstNoteThatCountsIt) {
    TArrivalLog log;
    log.Note(3, 100);  // three bytes by 100
    log.Note(5, 105);
    log.Note(5, 110);  // nothing new
    log.Note(9, 300);
    // A read of four bytes, then one of the rest and two that no note covers yet.
    EXPECT_EQ(log.Take(0, 4, 400), (Runs{{3, 100}, {1, 105}}));
    EXPECT_EQ(log.Take(4, 7, 400), (Runs{{1, 105}, {4, 300}, {2, 400}}));
    // A late note about bytes already handed over adds nothing.
    log.Note(10, 500);
    log.Note(12, 510);
    EXPECT_EQ(log.Take(11, 1, 600), (Runs{{1, 510}}));
}

TEST(ArrivalLog, ResetStartsANewStream) {
    TArrivalLog log;
    log.Note(100, 7);
    EXPECT_EQ(log.Take(0, 100, 8), (Runs{{100, 7}}));
    log.Reset();
    log.Note(2, 20);
    EXPECT_EQ(log.Take(0, 2, 30), (Runs{{2, 20}}));
}

TEST(ReceiveHandOver, OneNotificationOutstandingAndNoneLost) {
    TReceiveHandOver handOver;
    EXPECT_TRUE(handOver.Arrived());    // notify
    EXPECT_FALSE(handOver.Arrived());   // outstanding: owed
    EXPECT_FALSE(handOver.Arrived());
    EXPECT_TRUE(handOver.Handled());    // the owner notifies itself once more
    EXPECT_FALSE(handOver.Arrived());   // ... which is outstanding now
    EXPECT_TRUE(handOver.Handled());
    EXPECT_FALSE(handOver.Handled());   // nothing arrived meanwhile
    EXPECT_TRUE(handOver.Arrived());
    handOver.Reset();
    EXPECT_FALSE(handOver.Handled());   // a notification of an earlier open changes nothing
    EXPECT_TRUE(handOver.Arrived());
}

}  // namespace
}  // namespace velorin
