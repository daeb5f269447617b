#include "velorin/sendkey/in_flight_ledger.h"

#include "target_signs_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

using testing::kSignsTarget;
using testing::TargetSignsFake;

// What goes out before a Settle, as the injector tells it: `characters` one-unit characters, one
// message each, counted where the text is watched; then, with `uncountedKey`, a key whose effect
// the text does not count (down and up).
struct Posts {
    int characters = 0;
    bool uncountedKey = false;
};

void Post(InFlightLedger& ledger, TargetSignsFake& port, const Posts& posts) {
    for (int i = 0; i < posts.characters; ++i) {
        const bool watched = ledger.WatchText(kSignsTarget);
        ledger.MessagePosted();
        port.queued += 1;
        if (watched) {
            ledger.PostedCharacters(kSignsTarget, 1);
        } else {
            ledger.PostedUncountedCharacters(kSignsTarget);
        }
    }
    if (posts.uncountedKey) {
        ledger.MessagePosted();
        ledger.MessagePosted();
        ledger.PostedKey(kSignsTarget);
    }
}

// A Settle returns once the target has taken everything: shown by the text of an edit control
// when that is all it has to show, else two pauses and a round trip per message posted and two
// more; into a window that holds no text, the round trips and then a take pause. A text that
// stops following the characters gives up, and the pauses take over for the rest of the string.
TEST(InFlightLedger, SettlesByTheTextWhenItCanAndByPausesAndRoundTripsOtherwise) {
    struct Case {
        const char* where;
        bool holdsText;
        std::int64_t takesPerDoze;
        Posts posts;
        long pauses, roundTrips, takePauses;
        bool textWatchedAfter;
    };
    const Case cases[] = {
        {"characters into an edit control", true, 1, {5, false}, 0, 0, 0, true},
        {"an Enter among them", true, 1, {5, true}, 2, 7 + 1 + 2, 0, true},
        {"an edit control that stops taking characters", true, 0, {5, false}, 2, 5 + 2, 0, false},
        {"characters into a window", false, 1, {5, false}, 0, 5 + 2, 1, false},
        {"keys into a window", false, 1, {0, true}, 0, 2 + 1 + 2, 1, false},
    };
    for (const Case& c : cases) {
        TargetSignsFake port;
        port.holdsText = c.holdsText;
        port.nothingSelected = {true};
        port.takesPerDoze = c.takesPerDoze;
        InFlightLedger ledger(port);
        ledger.Begin(kSignsTarget);
        EXPECT_EQ(ledger.WatchText(kSignsTarget), c.holdsText) << c.where;
        Post(ledger, port, c.posts);
        EXPECT_EQ(port.Count("pause") + port.Count("round trip"), 0) << c.where << ": no wait before the Settle";

        ledger.Settle(kSignsTarget);

        EXPECT_EQ(port.queued, 0) << c.where << ": everything taken";
        EXPECT_EQ(port.Count("pause"), c.pauses) << c.where;
        EXPECT_EQ(port.Count("round trip"), c.roundTrips) << c.where;
        EXPECT_EQ(port.Count("take pause"), c.takePauses) << c.where;
        if (c.takePauses) EXPECT_EQ(port.log.back(), "take pause") << c.where << ": once the round trips are answered";
        EXPECT_EQ(ledger.TextTracked(), c.textWatchedAfter) << c.where;
        // Nothing is on its way now: another Settle has nothing to wait for.
        port.log.clear();
        ledger.Settle(kSignsTarget);
        EXPECT_TRUE(port.log.empty()) << c.where;
        // A new string trusts the text again.
        ledger.Begin(kSignsTarget);
        EXPECT_EQ(ledger.TextTracked(), true) << c.where;
    }
}

// Into a target that gives no sign, round trips keep its queue short: after 32 messages that went
// uncaught, one per message, one per character its keys make and two more, stopping at the first
// a hung target does not answer.
TEST(InFlightLedger, CatchesUpAfter32UncaughtMessagesAndStopsAtAHungTarget) {
    struct Case {
        int roundTripsUntilHung;
        std::vector<long> roundTrips;  // at each catch-up
    };
    for (const Case& c : {Case{-1, {66, 66}}, Case{3, {4, 1}}, Case{0, {1, 1}}}) {
        TargetSignsFake port;
        port.holdsText = false;
        port.roundTripsUntilHung = c.roundTripsUntilHung;
        InFlightLedger ledger(port);
        ledger.Begin(kSignsTarget);
        std::vector<int> caughtUpAt;  // the messages after which round trips went out
        std::vector<long> roundTrips;
        for (int message = 1; message <= 70; ++message) {
            port.log.clear();
            ledger.MessagePosted();
            ledger.PostedKey(kSignsTarget);
            if (port.log.empty()) continue;
            caughtUpAt.push_back(message);
            roundTrips.push_back(port.Count("round trip"));
            EXPECT_EQ(port.Count("round trip"), static_cast<long>(port.log.size())) << "nothing but round trips";
        }
        EXPECT_EQ(caughtUpAt, (std::vector<int>{32, 64})) << "hung after " << c.roundTripsUntilHung;
        EXPECT_EQ(roundTrips, c.roundTrips) << "hung after " << c.roundTripsUntilHung;
    }
}

// Into a window that holds no text, the pause after the round trips is four of their slowest
// answers, no shorter than 2 ms and no longer than 10 ms: a slow machine's target takes as long
// over its last steps to the key.
TEST(InFlightLedger, ThePauseAfterRoundTripsStretchesWithTheirAnswers) {
    struct Case {
        std::uint64_t roundTrip;
        std::uint32_t pause;
    };
    for (const Case& c : {Case{100, 5000}, Case{1500, 6000}, Case{5000, 20000}, Case{20000, 50000}}) {
        TargetSignsFake port;
        port.holdsText = false;
        port.roundTripTakes = c.roundTrip;
        InFlightLedger ledger(port);
        ledger.Begin(kSignsTarget);
        ledger.MessagePosted();
        ledger.PostedKey(kSignsTarget);
        ledger.Settle(kSignsTarget);
        EXPECT_EQ(port.takePauses, (std::vector<std::uint32_t>{c.pause})) << "round trips of " << c.roundTrip << " us";
    }
}

// Characters the text will show go out one after the other until 64 units are on their way; then
// the text is waited for until at most 32 are. A text that gives up brings the pauses back.
TEST(InFlightLedger, KeepsAtMost64CharactersOnTheirWay) {
    for (const bool follows : {true, false}) {
        TargetSignsFake port;
        port.nothingSelected = {true};
        InFlightLedger ledger(port);
        ledger.Begin(kSignsTarget);
        ASSERT_TRUE(ledger.WatchText(kSignsTarget));
        port.takesPerDoze = follows ? 1 : 0;
        std::vector<int> waitedAt;  // the characters after which the text was looked at
        std::int64_t mostQueued = 0;
        for (int character = 1; character <= 200; ++character) {
            port.log.clear();
            Post(ledger, port, {1, false});
            mostQueued = std::max(mostQueued, port.queued);
            if (port.Count("text?") == 0) continue;
            waitedAt.push_back(character);
            if (follows) {
                EXPECT_EQ(port.queued, 32) << character;
            }
        }
        if (follows) {
            EXPECT_EQ(mostQueued, 63);
            EXPECT_EQ(waitedAt, (std::vector<int>{64, 96, 128, 160, 192}));
        } else {
            // It gives up at the 64th and settles with the pauses; from then on no look.
            EXPECT_EQ(waitedAt, (std::vector<int>{64}));
            EXPECT_FALSE(ledger.TextTracked());
        }
    }
}

// The first character after the length was read is waited for alone unless the control says
// nothing is selected (it may replace a selection); so is a character key pressed with Shift.
// A character message waits only for a key on its way before it.
TEST(InFlightLedger, WaitsForACharacterAloneWhereItMayReplaceASelection) {
    struct Case {
        const char* what;
        bool nothingSelected;
        bool keyAlone;         // the first character is a key waited for alone
        long looksAfterFirst;  // looks at the text right after the first character (0: none)
    };
    const Case cases[] = {
        {"some text may be selected", false, false, 2},
        {"the control says nothing is selected", true, false, 0},
        {"a character key with Shift", true, true, 2},
    };
    for (const Case& c : cases) {
        TargetSignsFake port;
        port.nothingSelected = {c.nothingSelected};
        InFlightLedger ledger(port);
        ledger.Begin(kSignsTarget);
        ASSERT_TRUE(ledger.WatchText(kSignsTarget)) << c.what;
        port.log.clear();
        ledger.MessagePosted();
        port.text += 1;  // taken at once: a wait looks once more while the units are unproven
        if (c.keyAlone) {
            ledger.PostedCharacterKeyAlone(kSignsTarget);
        } else {
            ledger.PostedCharacters(kSignsTarget, 1);
        }
        EXPECT_EQ(port.Count("text?"), c.looksAfterFirst) << c.what;
        EXPECT_EQ(port.Count("pause"), 0) << c.what;
    }

    // A character message after characters goes at once; after a key it waits for the key.
    TargetSignsFake port;
    port.holdsText = false;
    InFlightLedger ledger(port);
    ledger.Begin(kSignsTarget);
    ledger.MessagePosted();
    ledger.PostedUncountedCharacters(kSignsTarget);
    ledger.SettleKeyOnItsWay(kSignsTarget);
    EXPECT_TRUE(port.log.empty());
    ledger.MessagePosted();
    ledger.PostedKey(kSignsTarget);
    ledger.SettleKeyOnItsWay(kSignsTarget);
    EXPECT_EQ(port.log, (std::vector<std::string>{"round trip", "round trip", "round trip", "round trip", "round trip",
                                                  "take pause"}));
}

}  // namespace
}  // namespace velorin
