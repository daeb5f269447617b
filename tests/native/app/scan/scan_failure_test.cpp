#include "velorin/app/scan/scan_failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velorin {
namespace {

constexpr auto kNone = TTypingFailure::tfNone;
constexpr auto kRefused = TTypingFailure::tfPostRefused;

// Scans of one to three blocks, each block's typing failing or not: a scan whose typing failed
// types none of its later blocks and is told about once, with all of its text, when its last
// block is in; the next scan is typed as usual.
TEST(ScanFailureState, AFailedScanTypesNoMoreAndIsToldOnceWithItsText) {
    struct Block {
        const char* bytes;
        bool endsScan;
        TTypingFailure typing;  // what typing it gives, if it is typed
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::vector<bool> typed;                       // which blocks are typed
        std::vector<std::optional<std::string>> told;  // after each block: the text told, if any
    };
    const Case cases[] = {
        {"one block, refused", {{"123", true, kRefused}, {"456", true, kNone}}, {true, true}, {"123", std::nullopt}},
        {"the first of three refused",
         {{"11", false, kRefused}, {"22", false, kNone}, {"33", true, kNone}, {"44", true, kNone}},
         {true, false, false, true},
         {std::nullopt, std::nullopt, "112233", std::nullopt}},
        {"the last of three refused",
         {{"11", false, kNone}, {"22", false, kNone}, {"33", true, TTypingFailure::tfTargetChanged}},
         {true, true, true},
         {std::nullopt, std::nullopt, "112233"}},
        {"two scans refused, each told", {{"1", true, kRefused}, {"2", true, kRefused}}, {true, true}, {"1", "2"}},
        {"all typed", {{"1", false, kNone}, {"2", true, kNone}}, {true, true}, {std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        TScanFailureState delivery;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const TScanBlock block{c.blocks[i].bytes, c.blocks[i].endsScan};
            const bool typed = delivery.Begin(block);
            EXPECT_EQ(typed, c.typed[i]) << c.name << ", block " << i;
            const std::optional<TFailedScan> told = delivery.End(block, typed ? c.blocks[i].typing : kNone);
            ASSERT_EQ(told.has_value(), c.told[i].has_value()) << c.name << ", block " << i;
            if (told) {
                EXPECT_EQ(told->Text, *c.told[i]) << c.name << ", block " << i;
            }
        }
    }
}

// A scan cut by a bound into blocks, one of which has a parse error (its own box told it):
// nothing from there on is typed, each later block says why, and no undelivered-scan box comes.
TEST(ScanFailureState, AParseErrorStopsTheRestOfItsScanWithoutTheBox) {
    struct Block {
        const char* bytes;
        bool endsScan;
        bool parseError;  // what typing it gives, if it is typed
        TTypingFailure typing = kNone;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        std::vector<TScanStop> stop;  // why each block is not typed (None: typed)
        bool told;                    // a box about the scan came
    };
    const Case cases[] = {
        {"the first of three",
         {{"{TAB x}", false, true}, {"22", false, false}, {"33", true, false}, {"44", true, false}},
         {TScanStop::None, TScanStop::ParseError, TScanStop::ParseError, TScanStop::None},
         false},
        {"the last block", {{"11", false, false}, {"{", true, true}, {"44", true, false}},
         {TScanStop::None, TScanStop::None, TScanStop::None}, false},
        {"refused first, then the parse error is never typed",
         {{"11", false, false, kRefused}, {"{", false, true}, {"33", true, false}},
         {TScanStop::None, TScanStop::Refused, TScanStop::Refused}, true},
    };
    for (const Case& c : cases) {
        TScanFailureState delivery;
        bool told = false;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const TScanBlock block{c.blocks[i].bytes, c.blocks[i].endsScan};
            const bool typed = delivery.Begin(block);
            EXPECT_EQ(typed, c.stop[i] == TScanStop::None) << c.name << ", block " << i;
            EXPECT_EQ(delivery.Stop(), c.stop[i]) << c.name << ", block " << i;
            told = delivery.End(block, typed ? c.blocks[i].typing : kNone, typed && c.blocks[i].parseError).has_value() ||
                   told;
        }
        EXPECT_EQ(told, c.told) << c.name;
    }
}

TEST(ScanFailureState, TheReasonIsTheFirstFailureAndTheTargetLastsOneScan) {
    TScanFailureState delivery;
    delivery.Begin({"a", false});
    delivery.Target() = TTypingTarget{1, 2, 1};
    EXPECT_FALSE(delivery.End({"a", false}, TTypingFailure::tfTargetChanged));
    delivery.Begin({"b", true});
    EXPECT_TRUE(delivery.Target().has_value());
    const std::optional<TFailedScan> told = delivery.End({"b", true}, TTypingFailure::tfPostRefused);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->Reason, TTypingFailure::tfTargetChanged);
    delivery.Begin({"c", true});
    EXPECT_FALSE(delivery.Target().has_value());
}

// A long scan keeps its first bytes, cut where no double-byte character is split.
TEST(ScanFailureState, ALongScanIsKeptInPartWithoutSplittingACharacter) {
    TScanFailureState delivery;
    std::string first(TScanFailureState::kMostKeptBytes - 1, '1');
    delivery.Begin({first + "\x82\xA0"
                            "2",
                    false});
    delivery.Begin({"3", true});
    const std::optional<TFailedScan> told = delivery.End({"3", true}, kRefused);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->Text, first);
    EXPECT_TRUE(told->Cut);
}

TEST(ScanFailureState, TheShownTextSpellsOutControlCharactersAndKeepsDoubleByteOnes) {
    // 表 and ソ have "\\" as their second byte.
    EXPECT_EQ(ShownScanText("A\t\x95\x5C\x83\x5C{TAB}\x1B\r\n", false), "A[TAB]\x95\x5C\x83\x5C{TAB}[1B][CR][LF]");
    EXPECT_EQ(ShownScanText("12", true), "12\x81\x63");
}

TEST(ScanFailureState, TheMessageSaysWhyAndEndsWithTheText) {
    for (const TTypingFailure reason :
         {TTypingFailure::tfPostRefused, TTypingFailure::tfInputRefused, TTypingFailure::tfTargetChanged}) {
        const std::string message = FailedScanMessage(reason, "4901234567894");
        EXPECT_TRUE(message.starts_with("読み取ったデータを入力できませんでした。\r\n"));
        EXPECT_TRUE(message.ends_with("受信データ: 4901234567894"));
    }
    EXPECT_NE(FailedScanMessage(TTypingFailure::tfPostRefused, ""),
              FailedScanMessage(TTypingFailure::tfTargetChanged, ""));
}

}  // namespace
}  // namespace velorin
