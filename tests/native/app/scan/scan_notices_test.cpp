// Failed scans while nobody is at the desk: one notice a kind of failure, its first text as a
// notice of its own would have it, then updated in place with the count, the latest scan and
// where the journal is.

#include "velorin/app/scan/scan_notices.h"

#include "velorin/app/scan/scan_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

TEST(ScanNotices, FiftyFailedScansOfAKindAreOneNoticeWithTheirCount) {
    TScanNotices notices;
    const std::string first = FailedScanMessage(TTypingFailure::tfNoTarget, "4901234567894");
    TScanNotices::TNotice told = notices.Add(TScanNoticeKind::snNoTarget, first, "4901234567894", false, "C:\\Shop\\log");
    EXPECT_TRUE(told.New);
    EXPECT_EQ(told.Text, first) << "the first is told as before";
    int made = 1;
    for (int scan = 2; scan <= 50; ++scan) {
        const std::string code = "49012345678" + std::to_string(scan);
        told = notices.Add(TScanNoticeKind::snNoTarget, FailedScanMessage(TTypingFailure::tfNoTarget, code), code, true,
                           "C:\\Shop\\log");
        made += told.New;
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(told.Count, 50);
    EXPECT_EQ(told.Text.rfind("読み取ったデータを入力できませんでした (50 件)。\r\n前面に入力欄がありません", 0), 0u) << told.Text;
    EXPECT_NE(told.Text.find("受信データ: 4901234567850"), std::string::npos) << "the latest scan";
    EXPECT_EQ(told.Text.find("4901234567849"), std::string::npos);
    EXPECT_NE(told.Text.find("受信ログにあります: C:\\Shop\\log"), std::string::npos);

    // Another kind has a notice of its own; a kind whose notice was closed starts again.
    EXPECT_TRUE(notices.Add(TScanNoticeKind::snUnclosedBrace, "不正な文字があります", "12{34", false, "").New);
    told = notices.Add(TScanNoticeKind::snUnclosedBrace, "不正な文字があります", "56{78", true, "");
    EXPECT_FALSE(told.New);
    EXPECT_EQ(told.Text, "不正な文字があります (2 件)\r\n最後の受信データ: 56{78") << "no journal: no folder named";
    told = notices.Add(TScanNoticeKind::snNoTarget, first, "4901234567894", false, "C:\\Shop\\log");
    EXPECT_TRUE(told.New);
    EXPECT_EQ(told.Count, 1);
}

TEST(ScanNotices, EachTypingFailureIsAKindOfItsOwn) {
    const TTypingFailure failures[] = {TTypingFailure::tfPostRefused, TTypingFailure::tfInputRefused,
                                       TTypingFailure::tfTargetChanged, TTypingFailure::tfNoTarget,
                                       TTypingFailure::tfOwnWindow, TTypingFailure::tfCharacterRefused,
                                       TTypingFailure::tfCharacterNotTaken, TTypingFailure::tfNotWellFormed};
    for (const TTypingFailure a : failures) {
        for (const TTypingFailure b : failures) {
            EXPECT_EQ(NoticeKindOf(a) == NoticeKindOf(b), a == b);
        }
        EXPECT_NE(NoticeKindOf(a), TScanNoticeKind::snUnclosedBrace);
        EXPECT_NE(NoticeKindOf(a), TScanNoticeKind::snBadCount);
        EXPECT_LT(static_cast<std::size_t>(NoticeKindOf(a)), kScanNoticeKinds);
    }
}

}  // namespace
}  // namespace velorin
