#pragma once
// A typing target seen only through its signs, for the tests of InFlightLedger and TextWatch.
// Every call is logged (`log`). Its text and queue:
//   - the text is `text` units long; `queued` units posted to it wait in its queue;
//   - each doze takes `takesPerDoze` of them, each round trip `takesPerRoundTrip`, each pause
//     (a take pause too) all;
//   - a slow target's units may instead come by the clock: `comesAt` holds, in order, the clock
//     at which each next unit is in the text.
// Its answers:
//   - a look at the text: the next of `lengths` while any are scripted (the last one for ever),
//     else the true length;
//   - whether anything is selected: the next of `nothingSelected`, likewise;
//   - where its selection lies: the caret at the end of the text until the clock reaches
//     `selectsAllAt`, all of its text from then on;
//   - the first `looksUnanswered` looks go unanswered; so does every look before the clock
//     reaches `busyUntil`, which takes the question's whole time limit (200 ms) or until then.
// The clock (`clock`, µs): 100 a look, `roundTripTakes` (100) a round trip, 1,000 a doze, what it
// is asked a take pause (each is noted in `takePauses`), 10,000 a pause.

#include "velorin/sendkey/target_signs.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace velorin::testing {

inline constexpr WindowHandle kSignsTarget = 0x510;

class TargetSignsFake final : public TargetSignsPort {
public:
    std::vector<std::string> log;
    bool holdsText = true;
    std::int64_t text = 0;
    std::int64_t queued = 0;
    std::int64_t takesPerDoze = 1;
    std::int64_t takesPerRoundTrip = 0;
    std::deque<std::int64_t> lengths;
    std::deque<bool> nothingSelected{false};
    std::uint64_t selectsAllAt = UINT64_MAX;
    int roundTripsUntilHung = -1;  // -1: it always answers
    std::deque<std::uint64_t> comesAt;
    int looksUnanswered = 0;
    std::uint64_t busyUntil = 0;
    std::uint64_t clock = 0;
    std::uint64_t roundTripTakes = 100;
    std::vector<std::uint32_t> takePauses;

    void KeyPause() override {
        log.push_back("pause");
        clock += 10000;
        Take(queued);
    }
    void TakePause(std::uint32_t microseconds) override {
        log.push_back("take pause");
        takePauses.push_back(microseconds);
        clock += microseconds;
        Take(queued);
    }
    bool RoundTrip(WindowHandle) override {
        log.push_back("round trip");
        clock += roundTripTakes;
        if (roundTripsUntilHung == 0) return false;
        if (roundTripsUntilHung > 0) --roundTripsUntilHung;
        Take(takesPerRoundTrip);
        return true;
    }
    bool TextLength(WindowHandle, std::int64_t& length) override {
        log.push_back("text?");
        clock += 100;
        if (!holdsText) return false;
        if (looksUnanswered > 0) {
            --looksUnanswered;
            return false;
        }
        if (clock < busyUntil) {
            clock += std::min<std::uint64_t>(200000, busyUntil - clock);
            return false;
        }
        for (; !comesAt.empty() && comesAt.front() <= clock; comesAt.pop_front()) ++text;
        length = lengths.empty() ? text : Next(lengths);
        return true;
    }
    bool HoldsText(WindowHandle) override { return holdsText; }
    bool NothingSelected(WindowHandle, std::int64_t) override {
        log.push_back("selection?");
        return Next(nothingSelected);
    }
    bool Selection(WindowHandle, std::int64_t textLength, TextSelection& selection) override {
        log.push_back("selected where?");
        clock += 100;
        selection = {clock >= selectsAllAt ? 0 : textLength, textLength};
        return holdsText;
    }
    void Doze() override {
        log.push_back("doze");
        clock += 1000;
        if (clock >= busyUntil) Take(takesPerDoze);
    }
    std::uint64_t Microseconds() override { return clock; }

    void Take(std::int64_t units) {
        units = std::min(units, queued);
        queued -= units;
        text += units;
    }
    long Count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
    // No two looks at the text without a doze between them.
    bool LooksAreDozedApart() const {
        for (std::size_t i = 1; i < log.size(); ++i) {
            if (log[i] == "text?" && log[i - 1] == "text?") return false;
        }
        return true;
    }

private:
    template <typename T>
    static T Next(std::deque<T>& script) {
        const T value = script.front();
        if (script.size() > 1) script.pop_front();
        return value;
    }
};

}  // namespace velorin::testing
