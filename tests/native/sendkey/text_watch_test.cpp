#include "velorin/sendkey/text_watch.h"

#include "target_signs_fake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velorin {
namespace {

using testing::kSignsTarget;
using testing::TargetSignsFake;

constexpr std::uint64_t kMs = 1000;

// One wait for characters after the length was read as 10. Whatever the text answers, the wait
// ends on what it proves or gives up within its bounds, and never looks twice without a doze.
TEST(TextWatch, AWaitEndsOnWhatTheTextProvesAndGivesUpWithinItsBounds) {
    std::vector<std::int64_t> wandering;  // someone else typing and deleting a character
    for (int i = 0; i < 20000; ++i) wandering.push_back(10 + i % 2);
    struct Case {
        const char* rule;
        bool selectionMayGo;                // the control could not say that nothing is selected
        std::vector<std::int64_t> lengths;  // what the looks answer, the last for ever
        bool nothingSelectedWhenShorter;
        int onTheirWay;
        int mayStillCome;
        std::optional<int> left;  // what is still on its way when it ends; none: gave up
        std::uint64_t atMost;     // the wait took no longer (and with `left` none, no less than atLeast)
        std::uint64_t atLeast;
    };
    const Case cases[] = {
        {"ends once the text holds everything", false, {10, 11, 13}, false, 3, 0, 0, 5 * kMs, 0},
        {"ends once no more than may still come are to come", false, {10, 20, 30}, false, 40, 20, 20, 5 * kMs, 0},
        {"distrusts a length longer than possible", false, {14}, false, 3, 0, std::nullopt, 1 * kMs, 0},
        {"counts a replaced selection where one may be", true, {10, 1}, true, 3, 0, 0, 5 * kMs, 0},
        {"but not where nothing was selected", false, {10, 1}, true, 3, 0, std::nullopt, 5 * kMs, 0},
        {"nor while some text is still selected", true, {10, 1}, false, 3, 0, std::nullopt, 5 * kMs, 0},
        {"gives up after 500 ms without progress", false, {10, 11}, false, 3, 0, std::nullopt, 510 * kMs, 500 * kMs},
        {"gives up on a text that changes without growing", false, wandering, false, 3, 0, std::nullopt, 510 * kMs,
         500 * kMs},
    };
    for (const Case& c : cases) {
        TargetSignsFake port;
        port.text = 10;
        port.nothingSelected = {!c.selectionMayGo, c.nothingSelectedWhenShorter};
        TextWatch watch(port);
        watch.Begin(kSignsTarget);
        watch.ReadLength(kSignsTarget);
        ASSERT_TRUE(watch.Known()) << c.rule;
        ASSERT_EQ(watch.SelectionMayGo(), c.selectionMayGo) << c.rule;
        port.log.clear();
        port.lengths.assign(c.lengths.begin(), c.lengths.end());
        const std::uint64_t start = port.clock;

        const std::optional<int> left = watch.WaitForCharacters(kSignsTarget, c.onTheirWay, c.mayStillCome, false);

        EXPECT_EQ(left, c.left) << c.rule;
        EXPECT_EQ(watch.Tracked(), c.left.has_value()) << c.rule << ": a text that gave up is not watched again";
        EXPECT_LE(port.clock - start, c.atMost) << c.rule;
        EXPECT_GE(port.clock - start, c.atLeast) << c.rule;
        EXPECT_TRUE(port.LooksAreDozedApart()) << c.rule;
    }
}

// A text that reads whole may count more than we do (twice, say) and be only half way: it is
// looked at once more, until a character waited for alone grew it by just what we count. That
// proof holds for its target, from string to string, and for no other.
TEST(TextWatch, AWholeTextEndsAWaitAtFirstSightOnlyOnceItsUnitsAreProven) {
    TargetSignsFake port;
    port.text = 10;
    TextWatch watch(port);
    struct Step {
        const char* what;
        WindowHandle begin;  // a new string to this target first; 0: none
        bool alone;
        long looks;  // to end the wait for one character that is already in
    };
    const Step steps[] = {
        {"unproven", kSignsTarget, false, 2},
        {"a character alone, still unproven", 0, true, 2},
        {"proven", 0, false, 1},
        {"proven for the next string", kSignsTarget, false, 1},
        {"another target", kSignsTarget + 1, false, 2},
    };
    for (const Step& step : steps) {
        if (step.begin != 0) {
            watch.Begin(step.begin);
            watch.ReadLength(step.begin);
        }
        port.text += 1;  // the character is in before the wait looks
        port.log.clear();
        EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, step.alone), 0) << step.what;
        EXPECT_EQ(port.Count("text?"), step.looks) << step.what;
    }
}

// After keys the text does not count, the text is watched for their effect: the length is known
// again once it changed. One key's wait gives up after 100 ms, a string's keys' after 300 ms.
TEST(TextWatch, TheEffectOfAnUncountedKeyIsAwaitedWithinItsAllowance) {
    struct Case {
        const char* rule;
        std::vector<std::int64_t> lengths;  // after the length before the keys was noted (10)
        int keys;                           // keys whose effect is awaited in turn
        bool known;                         // the length is known afterwards
        std::uint64_t atLeast, atMost;      // the time the waits took together
    };
    const Case cases[] = {
        {"ends when the text changes", {10, 10, 12}, 1, true, 0, 5 * kMs},
        {"gives up after 100 ms", {10}, 1, false, 100 * kMs, 105 * kMs},
        {"a string's keys get 300 ms together", {10}, 5, false, 300 * kMs, 305 * kMs},
    };
    for (const Case& c : cases) {
        TargetSignsFake port;
        port.text = 10;
        TextWatch watch(port);
        watch.Begin(kSignsTarget);
        port.lengths.assign(c.lengths.begin(), c.lengths.end());
        const std::uint64_t start = port.clock;
        for (int key = 0; key < c.keys; ++key) {
            watch.NoteLengthBeforeKey(kSignsTarget);
            port.log.clear();
            watch.AwaitKeyEffect(kSignsTarget);
            EXPECT_TRUE(port.LooksAreDozedApart()) << c.rule;
        }
        EXPECT_EQ(watch.Known(), c.known) << c.rule;
        EXPECT_GE(port.clock - start, c.atLeast) << c.rule;
        EXPECT_LE(port.clock - start, c.atMost) << c.rule;
        if (!c.known) continue;
        // The changed length is the base of the next characters: 12 and one more is everything.
        port.lengths = {13};
        EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 1, false), 0) << c.rule;
    }

    // Without a key noted before, nothing is awaited; the next string has its whole allowance.
    TargetSignsFake port;
    port.text = 10;
    TextWatch watch(port);
    watch.Begin(kSignsTarget);
    watch.AwaitKeyEffect(kSignsTarget);
    EXPECT_EQ(port.Count("text?"), 0);
    for (int key = 0; key < 4; ++key) {
        watch.NoteLengthBeforeKey(kSignsTarget);
        watch.AwaitKeyEffect(kSignsTarget);
    }
    watch.Begin(kSignsTarget);
    const std::uint64_t start = port.clock;
    watch.NoteLengthBeforeKey(kSignsTarget);
    watch.AwaitKeyEffect(kSignsTarget);
    EXPECT_GE(port.clock - start, 100 * kMs);
}

// An Enter whose line end comes after its wait gave up: where the target's text has shown such an
// effect before, the next read of the length waits for it first, in the next string too, and the
// time it took from the key widens the wait for the next one. Where it never has (a single-line
// edit ignores Enter), the next string reads the length at once.
TEST(TextWatch, AnEffectLaterThanItsWaitIsAwaitedBeforeTheNextLengthIsRead) {
    for (const bool shownBefore : {true, false}) {
        const char* where = shownBefore ? "a multi-line edit" : "a single-line edit";
        TargetSignsFake port;
        port.text = 10;
        TextWatch watch(port);
        watch.Begin(kSignsTarget);
        if (shownBefore) {
            watch.NoteLengthBeforeKey(kSignsTarget);
            port.comesAt = {port.clock + 5 * kMs, port.clock + 5 * kMs};  // a quick Enter's CR LF
            watch.AwaitKeyEffect(kSignsTarget);
            ASSERT_TRUE(watch.Known()) << where;
        }
        watch.NoteLengthBeforeKey(kSignsTarget);
        if (shownBefore) port.comesAt = {port.clock + 150 * kMs, port.clock + 150 * kMs};
        watch.AwaitKeyEffect(kSignsTarget);
        EXPECT_FALSE(watch.Known()) << where << ": given up after 100 ms";

        watch.Begin(kSignsTarget);  // the next scan
        const std::uint64_t start = port.clock;
        watch.ReadLength(kSignsTarget);
        if (!shownBefore) {
            EXPECT_EQ(port.clock - start, 100u) << where << ": one look";
            continue;
        }
        // Its first character: with the line end counted as the base, only this one makes it whole.
        port.comesAt = {port.clock + 1 * kMs};
        EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, false), 0) << where;
        EXPECT_EQ(port.text, 15) << where;
        watch.NoteLengthBeforeKey(kSignsTarget);
        port.comesAt = {port.clock + 250 * kMs, port.clock + 250 * kMs};
        watch.AwaitKeyEffect(kSignsTarget);
        EXPECT_TRUE(watch.Known()) << where << ": the next Enter's wait grew from the late one";
    }
}

// A till's code field on a slow machine (300 ms a step) holding an 8-character code: its Enter
// changes no length, and may select the code for the next scan to replace. Once the characters
// after such an Enter proved that it kept the length, a change of the selection shows the next
// Enter taken, and its wait ends there instead of four steps later. A length that shows an Enter's
// effect, in its wait or late, proves nothing, and the wait stays the length's.
TEST(TextWatch, AChangedSelectionShowsAnEnterTakenOnceSuchKeysProvedToKeepTheLength) {
    enum LineEnd { kNone, kInItsWait, kAfterTheLengthWasRead };
    struct Case {
        const char* rule;
        bool enterSelects;     // the first Enter selects the code 300 ms after it went out
        LineEnd lineEnd;       // the first Enter adds a line end (two units) instead
        std::int64_t then;     // the length once the next scan's first character is in
        bool proven;           // the second Enter's wait ends at its selection
    };
    const Case cases[] = {
        {"the next character replaced the selected code", true, kNone, 1, true},
        {"the next character grew the code from its length", false, kNone, 9, true},
        {"the next character replaced only part of it", true, kNone, 3, false},
        {"the line end came in the Enter's wait", false, kInItsWait, 11, false},
        {"a late line end came before the next character", false, kAfterTheLengthWasRead, 11, false},
    };
    for (const Case& c : cases) {
        TargetSignsFake port;
        port.text = 5;
        TextWatch watch(port);
        watch.Begin(kSignsTarget);
        watch.ReadLength(kSignsTarget);
        for (int i = 0; i < 3; ++i) {
            port.comesAt = {port.clock + 300 * kMs};
            ASSERT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, false), 0) << c.rule;
        }
        // The first scan's Enter: nothing proven yet, so only its length is watched.
        watch.Begin(kSignsTarget);
        watch.ReadLength(kSignsTarget);
        watch.NoteLengthBeforeKey(kSignsTarget);
        if (c.enterSelects) port.selectsAllAt = port.clock + 300 * kMs;
        if (c.lineEnd == kInItsWait) port.comesAt = {port.clock + 50 * kMs, port.clock + 50 * kMs};
        std::uint64_t start = port.clock;
        watch.AwaitKeyEffect(kSignsTarget);
        if (c.lineEnd != kInItsWait) {
            EXPECT_GE(port.clock - start, 900 * kMs) << c.rule << ": the first Enter";
        }

        // The next scan: its first character, waited for alone.
        watch.Begin(kSignsTarget);
        port.nothingSelected = {!c.enterSelects, true};
        watch.ReadLength(kSignsTarget);
        if (c.lineEnd == kAfterTheLengthWasRead) port.text += 2;
        port.lengths = {c.then};
        watch.WaitForCharacters(kSignsTarget, 1, 0, true);

        // The second scan's Enter selects the code 300 ms after it went out.
        port.lengths.clear();
        port.text = c.then;
        port.selectsAllAt = UINT64_MAX;
        port.nothingSelected = {true};
        watch.Begin(kSignsTarget);
        watch.ReadLength(kSignsTarget);
        watch.NoteLengthBeforeKey(kSignsTarget);
        port.selectsAllAt = port.clock + 300 * kMs;
        start = port.clock;
        watch.AwaitKeyEffect(kSignsTarget);
        if (c.proven) {
            EXPECT_GE(port.clock - start, 300 * kMs) << c.rule;
            EXPECT_LE(port.clock - start, 305 * kMs) << c.rule;
        } else {
            EXPECT_GE(port.clock - start, 900 * kMs) << c.rule;
        }
        // Taken or not, the length is read again before the next characters, and with it whether
        // the next one may replace a selection.
        EXPECT_FALSE(watch.Known()) << c.rule;
    }
}

// A target that works answers no question until it next looks at its queue: it has refused
// nothing, and is waited for up to the longest wait (5 s), whether its length is to be read, a
// character to come or an Enter's line end; the time it works costs no string its allowance for
// keys without effect. A window that holds no text is given up on at its first look.
TEST(TextWatch, ABusyTargetIsWaitedForAndAWindowWithoutTextIsNot) {
    const struct {
        const char* what;
        bool holdsText;
        std::uint64_t busyMs;  // from the start
        bool tracked;          // afterwards
        std::uint64_t atLeastMs, atMostMs;
    } cases[] = {
        {"busy 1.5 s", true, 1500, true, 1500, 1520},
        {"busy 4.5 s", true, 4500, true, 4500, 4520},
        {"busy for ever", true, 3600000, false, 5000, 5220},
        {"no text", false, 0, false, 0, 1},
    };
    enum Wait { kLength, kCharacter, kLineEnd };
    for (const auto& c : cases) {
        for (const Wait wait : {kLength, kCharacter, kLineEnd}) {
            const std::string what = std::string(c.what) + (wait == kLength      ? ", reading the length"
                                                            : wait == kCharacter ? ", a character to come"
                                                                                 : ", a line end to come");
            if (!c.holdsText && wait != kLength) continue;  // never tracked this far
            TargetSignsFake port;
            port.holdsText = c.holdsText;
            port.text = 10;
            TextWatch watch(port);
            watch.Begin(kSignsTarget);
            if (wait != kLength) watch.ReadLength(kSignsTarget);
            if (wait == kLineEnd) watch.NoteLengthBeforeKey(kSignsTarget);
            port.queued = wait == kLineEnd ? 2 : 1;  // taken at the first doze it is back for
            port.busyUntil = port.clock + c.busyMs * kMs;
            const std::uint64_t start = port.clock;
            switch (wait) {
            case kLength:
                watch.ReadLength(kSignsTarget);
                EXPECT_EQ(watch.Known(), c.tracked) << what;
                break;
            case kCharacter:
                EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, true),
                          c.tracked ? std::optional<int>(0) : std::nullopt)
                    << what;
                break;
            case kLineEnd:
                watch.AwaitKeyEffect(kSignsTarget);
                EXPECT_EQ(watch.Known(), c.tracked) << what << ": the line end was seen";
                break;
            }
            EXPECT_EQ(watch.Tracked(), c.tracked || wait == kLineEnd) << what << ": given up on only for its length";
            EXPECT_GE(port.clock - start, c.atLeastMs * kMs) << what;
            EXPECT_LE(port.clock - start, c.atMostMs * kMs) << what;
        }
    }
}

// A slow target (a busy point-of-sale program, an emulated machine) takes its characters at its
// own pace. The bounds grow with the slowest step it took lately: a stall longer than 500 ms but
// within four of its steps is waited out, and so is an Enter's effect that comes after 100 ms;
// characters that keep coming are followed past the longest wait;
// a look it leaves unanswered while it works is one more look without progress, not the end of
// the watch. Given up, the text would leave a capital to the pauses, which such a target outlasts.
TEST(TextWatch, ASlowTargetsPaceWidensTheBoundsOfTheWaits) {
    TargetSignsFake port;
    port.text = 10;
    TextWatch watch(port);
    watch.Begin(kSignsTarget);
    watch.ReadLength(kSignsTarget);
    for (const std::uint64_t stepMs : {300, 300, 300, 700}) {
        port.comesAt = {port.clock + stepMs * kMs};
        EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, false), 0) << "a character after " << stepMs << " ms";
    }
    port.looksUnanswered = 3;
    port.comesAt = {port.clock + 300 * kMs};
    EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, false), 0) << "looks unanswered meanwhile";
    watch.NoteLengthBeforeKey(kSignsTarget);
    port.comesAt = {port.clock + 250 * kMs, port.clock + 250 * kMs};  // the Enter's CR LF
    watch.AwaitKeyEffect(kSignsTarget);
    EXPECT_TRUE(watch.Known()) << "the Enter's effect after 250 ms";
    ASSERT_TRUE(watch.Tracked());

    // Nine characters that come 600 ms apart are followed for as long as they keep coming.
    port.comesAt.clear();
    for (int i = 1; i <= 9; ++i) port.comesAt.push_back(port.clock + i * 600 * kMs);
    const std::uint64_t nineStart = port.clock;
    EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 9, 0, false), 0) << "nine characters 600 ms apart";
    EXPECT_GE(port.clock - nineStart, 5400 * kMs);

    // Its bounds still hold: a character that never comes is given up on within the longest wait.
    const std::uint64_t start = port.clock;
    EXPECT_EQ(watch.WaitForCharacters(kSignsTarget, 1, 0, false), std::nullopt);
    EXPECT_LE(port.clock - start, kLongestTextWaitMicroseconds + 10 * kMs);

    // And a quick target's are what they always were.
    TargetSignsFake quick;
    quick.text = 10;
    TextWatch quickWatch(quick);
    quickWatch.Begin(kSignsTarget);
    quickWatch.ReadLength(kSignsTarget);
    quick.comesAt = {quick.clock + 5 * kMs};
    EXPECT_EQ(quickWatch.WaitForCharacters(kSignsTarget, 1, 0, false), 0);
    const std::uint64_t quickStart = quick.clock;
    EXPECT_EQ(quickWatch.WaitForCharacters(kSignsTarget, 1, 0, false), std::nullopt);
    EXPECT_LE(quick.clock - quickStart, kTextTimeoutMicroseconds + 10 * kMs);
}

}  // namespace
}  // namespace velorin
