#pragma once
// What has been posted to a typing target and not yet taken by it, and the waits that learn what
// it has taken: from the text of an edit control (TextWatch), elsewhere from pauses and round
// trips. KeyInjector tells it each post; it waits only where the order of the target's queue is
// no promise.
//
// Promises:
// - Settle returns once the target has taken everything on its way: by the text when all of it
//   is characters the text will show and the text is watched; otherwise (or when the text gives
//   up) after two KeyPauses, a CatchUp and TextWatch::AwaitKeyEffect; into a window that holds no
//   text after a CatchUp and a TakePause as long as four of its slowest answers (5 to 50 ms).
// - CatchUp: one RoundTrip per message posted since the target last caught up and per character
//   message its keys make in the target's own queue, and two more,
//   stopping at the first not answered in time (a hung target gets only the pauses). It keeps the
//   target's queue short; it does not prove a given key taken. A text that shows everything in
//   counts as caught up.
// - At most kMostCharactersOnTheirWay (64) units of characters are on their way; at that, the
//   text is waited for until at most half are (Settle with the pauses when it gives up).
// - What the text will not show gets a CatchUp as it goes out once kMostMessagesUncaught (32)
//   messages are uncaught.
// A Settle is wanted before the keyboard state changes, before a character message follows a key,
// and at the end of a string; why: see docs/behaviour.md, "How posted typing keeps pace".

#include "velorin/sendkey/target_signs.h"
#include "velorin/sendkey/text_watch.h"

namespace velorin {

inline constexpr int kMostCharactersOnTheirWay = 64;
inline constexpr int kMostMessagesUncaught = 32;
// The TakePause after round trips, in microseconds: kRoundTripsPerTakePause times the slowest of
// their answers, within these bounds. Under load round trips alone let 3 % of the keys be taken
// after their Shift went up, with 1 ms after them none; a slow machine (an emulated one, a busy
// till) answers slowly, and its last steps to the key take as long. With both processors of a
// two-processor machine busy, 2 ms let a capital come out small in 4 of 22 runs of 36 capitals,
// 5 ms in none of 12 (answers fast, the target's last steps not); at 10 ms at the most, one came
// out small with seven busy processes a processor, so the pause stretches to 50 ms.
inline constexpr std::uint32_t kShortestTakePauseMicroseconds = 5000;
inline constexpr std::uint32_t kLongestTakePauseMicroseconds = 50000;
inline constexpr std::uint32_t kRoundTripsPerTakePause = 4;

class InFlightLedger {
public:
    // `memory`: what the target's text showed in earlier strings (see TextWatch).
    explicit InFlightLedger(TargetSignsPort& port, TextWatchMemory* memory = nullptr)
        : port_(port), text_(port, memory) {}

    // A new string to `target`: nothing is on its way, and its text is trusted until it shows
    // otherwise.
    void Begin(WindowHandle target);

    // What was just posted. Every message that went out is counted by MessagePosted; then what
    // it was is told once per key or per character by one of the others.
    void MessagePosted() { ++uncaught_; }
    // A key whose effect the text does not count (Enter, Alt+F, a capital into a window).
    void PostedKey(WindowHandle target) { Posted(target, 0, true); }
    // A key that types one character the text counts.
    void PostedCharacterKey(WindowHandle target) { Posted(target, 1, true); }
    // The same, waited for alone until it is in (or the text gives up): a character that may
    // replace a selection, or one typed with a Shift that is not held from key to key.
    void PostedCharacterKeyAlone(WindowHandle target);
    // Character messages that add `units` to the text.
    void PostedCharacters(WindowHandle target, int units) { Posted(target, units, false); }
    // Character messages whose effect the text does not count (a line end, a lone lead byte).
    void PostedUncountedCharacters(WindowHandle target) { Posted(target, 0, false); }

    // Waits until everything on its way is taken. Keys that share one keyboard state need none
    // between them: the target takes them in order.
    void Settle(WindowHandle target) { Settle(target, false); }
    // The same, except the wait for the effect of keys on the text (AwaitKeyEffect), left to the
    // caller: after a key that may have moved the focus, the focus is looked at first (a key that
    // moved it changes no text of this target).
    void SettleBeforeFocusLook(WindowHandle target) { Settle(target, false, false); }
    void AwaitKeyEffect(WindowHandle target) { text_.AwaitKeyEffect(target); }
    // True when `units` more units would not fit in the text as it stands with what is on its way:
    // the target is an edit control with a limit of its own (a form's box that moves on when full).
    bool Overfills(int units) const;
    bool Limited() const { return limit_ >= 0; }
    // The text's length as last seen (once WatchText returned true).
    std::int64_t TextLength() const { return text_.Length(); }
    // Before a character message: a Settle when a key is on its way.
    void SettleKeyOnItsWay(WindowHandle target);
    // After a key released between KeyPauses: round trips for what was posted, then its effect
    // on the text.
    void KeyTakenByPauses(WindowHandle target);
    // After a key posted whole into a window that holds no text: round trips for what was
    // posted, then a TakePause.
    void KeyTakenByRoundTrips(WindowHandle target);
    // A string that stopped waits for nothing more.
    void Abandon() { onItsWay_ = false; }

    // Before characters the text will show: true when the text can be watched for them (what it
    // does not count is settled first, and its length read).
    bool WatchText(WindowHandle target);
    // Before a key whose effect the text does not count, with nothing else on its way.
    void ExpectUncountedKey(WindowHandle target) { text_.NoteLengthBeforeKey(target); }
    bool TextTracked() const { return text_.Tracked(); }
    TTextUnit TextUnit() const { return text_.Unit(); }

private:
    void Posted(WindowHandle target, int characters, bool key);
    void Settle(WindowHandle target, bool alone, bool awaitEffect = true);
    bool WaitForText(WindowHandle target, int mayStillCome, bool alone);
    void CatchUp(WindowHandle target);

    TargetSignsPort& port_;
    TextWatch text_;
    bool onItsWay_ = false;         // anything at all since the target last settled
    bool keyOnItsWay_ = false;      // a key among it
    bool textShowsAll_ = true;      // everything on its way is characters the text will show
    int charactersOnTheirWay_ = 0;  // the units of those, in the text's units
    bool nextAlone_ = false;        // the next character is waited for alone (it may replace a selection)
    int uncaught_ = 0;              // messages posted since the target last caught up
    std::int64_t limit_ = -1;       // the edit control's own limit on its text, -1 none
    int madeByTarget_ = 0;          // keys among them, whose characters join the target's queue too
    std::uint64_t slowestAnswer_ = 0;  // microseconds: the slowest round trip of the last CatchUp
};

}  // namespace velorin
