#include "velorin/sendkey/in_flight_ledger.h"

#include <algorithm>

namespace velorin {

void InFlightLedger::Begin(WindowHandle target) {
    uncaught_ = madeByTarget_ = 0;
    onItsWay_ = keyOnItsWay_ = false;
    textShowsAll_ = true;
    charactersOnTheirWay_ = 0;
    nextAlone_ = false;
    text_.Begin(target);
    if (!port_.TextLimit(target, limit_)) limit_ = -1;
}

bool InFlightLedger::Overfills(int units) const {
    return limit_ >= 0 && text_.Tracked() && text_.Known() && text_.Length() + charactersOnTheirWay_ + units > limit_;
}

void InFlightLedger::PostedCharacterKeyAlone(WindowHandle target) {
    nextAlone_ = true;
    Posted(target, 1, true);
}

void InFlightLedger::Posted(WindowHandle target, int characters, bool key) {
    onItsWay_ = true;
    keyOnItsWay_ = keyOnItsWay_ || key;
    if (key) ++madeByTarget_;
    if (characters == 0) {
        textShowsAll_ = false;
        text_.Forget();
        if (uncaught_ >= kMostMessagesUncaught) CatchUp(target);
        return;
    }
    charactersOnTheirWay_ += characters;
    if (nextAlone_) {
        nextAlone_ = false;
        Settle(target, true);
    } else if (charactersOnTheirWay_ >= kMostCharactersOnTheirWay &&
               !WaitForText(target, kMostCharactersOnTheirWay / 2, false)) {
        Settle(target);  // with the pauses
    }
}

void InFlightLedger::Settle(WindowHandle target, bool alone, bool awaitEffect) {
    if (!onItsWay_) return;
    const bool textSettled = text_.Tracked() && textShowsAll_ && text_.Known() && WaitForText(target, 0, alone);
    if (!textSettled && !port_.HoldsText(target)) {
        KeyTakenByRoundTrips(target);
    } else if (!textSettled) {
        port_.KeyPause();
        port_.KeyPause();
        CatchUp(target);
        if (awaitEffect) text_.AwaitKeyEffect(target);
    }
    onItsWay_ = false;
    keyOnItsWay_ = false;
    textShowsAll_ = true;
    charactersOnTheirWay_ = 0;
}

void InFlightLedger::SettleKeyOnItsWay(WindowHandle target) {
    if (keyOnItsWay_) Settle(target);
}

void InFlightLedger::KeyTakenByPauses(WindowHandle target) {
    CatchUp(target);
    // Ctrl+V, Shift+Home: what the text holds now is known only when it changed.
    text_.AwaitKeyEffect(target);
}

// A window that holds no text gives no sign of having taken a key; a round trip is answered
// once it is back at its queue, where the key waits, and the short pause lets it take the key.
void InFlightLedger::KeyTakenByRoundTrips(WindowHandle target) {
    CatchUp(target);
    port_.TakePause(static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
        kRoundTripsPerTakePause * slowestAnswer_, kShortestTakePauseMicroseconds, kLongestTakePauseMicroseconds)));
}

bool InFlightLedger::WatchText(WindowHandle target) {
    if (!text_.Tracked()) return false;
    if (!textShowsAll_) Settle(target);
    // The length is read while nothing else is on its way; when some text may be selected, the
    // first character after it replaces the selection, and the text does not grow by one.
    if (!text_.Known() && text_.Tracked()) {
        text_.ReadLength(target);
        nextAlone_ = text_.SelectionMayGo();
    }
    return text_.Tracked();
}

bool InFlightLedger::WaitForText(WindowHandle target, int mayStillCome, bool alone) {
    const std::optional<int> left = text_.WaitForCharacters(target, charactersOnTheirWay_, mayStillCome, alone);
    if (!left) return false;
    charactersOnTheirWay_ = *left;
    if (charactersOnTheirWay_ == 0) uncaught_ = madeByTarget_ = 0;  // everything is in: the target has caught up
    return true;
}

void InFlightLedger::CatchUp(WindowHandle target) {
    slowestAnswer_ = 0;
    for (int i = uncaught_ + madeByTarget_ + 2; i > 0; --i) {
        const std::uint64_t asked = port_.Microseconds();
        if (!port_.RoundTrip(target)) break;  // a hung target: the pauses are all it gets
        slowestAnswer_ = std::max(slowestAnswer_, port_.Microseconds() - asked);
    }
    uncaught_ = madeByTarget_ = 0;
}

}  // namespace velorin
