// Several readers' scans on one road: typed in the order they were complete, whole, a cut scan
// never broken by another reader's, each reader's own gap and limits.

#include "velorin/app/scan/scan_road.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velorin {
namespace {

struct TArrival {
    std::size_t Reader;  // 0: reader 1
    std::string Bytes;
    std::uint64_t At;  // ms
};

struct TRoadCase {
    const char* Name;
    std::vector<TScanLimits> Readers;
    std::vector<TArrival> Arrivals;  // in time order
    // Each block as "reader:bytes", "|" after a scan's last block.
    std::vector<std::string> Typed;
};

constexpr TScanLimits kGap50{};
constexpr TScanLimits kGap20{.GapMs = 20};
constexpr TScanLimits kGap200{.GapMs = 200};
// A scan longer than 4 bytes is cut: its blocks go as they fill.
constexpr TScanLimits kShortBlocks{.GapMs = 50, .MostBytes = 4, .LongestWaitMs = 1000, .MostHeldBack = 0};

const TRoadCase kRoadCases[] = {
    {"OneReaderAsItsAssembler", {kGap50}, {{0, "AB", 0}, {0, "CD", 10}, {0, "EF", 100}}, {"1:ABCD|", "1:EF|"}},
    {"TheOneCompleteFirstFirst", {kGap50, kGap50}, {{1, "BBB", 0}, {0, "AAA", 10}}, {"2:BBB|", "1:AAA|"}},
    {"AtTheSameMomentTheLowerReaderFirst", {kGap50, kGap50}, {{1, "BBB", 0}, {0, "AAA", 0}}, {"1:AAA|", "2:BBB|"}},
    // Completion counts each reader's own gap: reader 2's short gap ends its scan first.
    {"EachReadersGapDecidesItsEnd", {kGap200, kGap20}, {{0, "AAA", 0}, {1, "BBB", 10}}, {"2:BBB|", "1:AAA|"}},
    {"ArrivalsCrossingEachOther",
     {kGap50, kGap50},
     {{0, "1", 0}, {1, "2", 5}, {1, "4", 60}, {0, "3", 100}},
     {"1:1|", "2:2|", "2:4|", "1:3|"}},
    // Reader 1's long scan is cut at 4 bytes; reader 2's scan, complete before reader 1's end,
    // waits until reader 1's last block is typed.
    {"ACutScanHoldsTheRoadToItsEnd",
     {kShortBlocks, kGap50},
     {{0, "AAAAA", 0}, {1, "BB", 1}, {0, "CC", 40}},
     {"1:AAAA", "1:ACC|", "2:BB|"}},
    // Both sending at once, scan after scan: each scan whole, in completion order.
    {"BothReadersScanAfterScan",
     {kGap50, kGap50},
     {{0, "a1", 0}, {1, "b1", 3}, {1, "b2", 90}, {0, "a2", 100}, {1, "b3", 200}, {0, "a3", 200}},
     {"1:a1|", "2:b1|", "2:b2|", "1:a2|", "1:a3|", "2:b3|"}},
};

void PrintTo(const TRoadCase& c, std::ostream* os) { *os << c.Name; }

class ScanRoadCases : public ::testing::TestWithParam<TRoadCase> {};

TEST_P(ScanRoadCases, BlocksComeWholeInTheOrderTheyWereComplete) {
    const TRoadCase& c = GetParam();
    std::deque<TScanAssembler> assemblers;
    TScanRoad road;
    for (const TScanLimits& limits : c.Readers) road.AddReader(assemblers.emplace_back(limits));
    std::vector<std::string> typed;
    std::size_t next = 0;
    for (std::uint64_t now = 0; now <= 3000; ++now) {
        for (; next < c.Arrivals.size() && c.Arrivals[next].At == now; ++next) {
            assemblers[c.Arrivals[next].Reader].Add(c.Arrivals[next].Bytes, now);
        }
        while (const std::optional<TScanBlock> block = road.Next(now)) {
            typed.push_back(std::to_string(block->Reader + 1) + ":" + block->Bytes + (block->EndsScan ? "|" : ""));
        }
        // Nothing left ready without a time to come back at.
        if (road.Pending()) {
            ASSERT_TRUE(road.NextDue().has_value()) << "at " << now;
        }
    }
    EXPECT_EQ(typed, c.Typed);
    EXPECT_FALSE(road.Pending());
    EXPECT_FALSE(road.NextDue().has_value());
}

// A reader taken off the road (the details page removed it) and another put at a later number:
// the readers left go on; a cut scan of the one taken off holds the road no more.
TEST(ScanRoad, AReaderTakenOffFreesTheRoadAndTheOthersGoOn) {
    TScanAssembler first(kGap50), third(kShortBlocks), later(kGap50);
    TScanRoad road(first);
    road.SetReader(2, &third);
    third.Add("CCCCC", 0);
    first.Add("AA", 0);
    std::optional<TScanBlock> block = road.Next(1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Reader, 2u);
    EXPECT_FALSE(block->EndsScan);
    third.Add("C", 40);  // its scan goes on to 90
    EXPECT_FALSE(road.Next(60)) << "reader 3's scan holds the road";
    road.SetReader(2, nullptr);
    block = road.Next(60);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes, "AA");
    road.SetReader(4, &later);
    later.Add("EE", 100);
    block = road.Next(200);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Reader, 4u);
    EXPECT_FALSE(road.Pending());
}

INSTANTIATE_TEST_SUITE_P(ScanRoad, ScanRoadCases, ::testing::ValuesIn(kRoadCases),
                         [](const ::testing::TestParamInfo<TRoadCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace velorin
