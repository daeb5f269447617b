#pragma once
// What has been posted to a typing target and not yet taken by it, and the waits that learn what
// it has taken: from the text of an edit control (TextWatch), and elsewhere from pauses and round
// trips. KeyInjector tells it each post; it waits where the order of the target's queue alone is
// no promise.
//
// The waits, what they promise and when they give up:
// - Settle returns once the target has taken everything on its way. It is wanted before the
//   keyboard state changes (the target reads the Shift byte when it takes a key, not when the key
//   was posted), before a character message follows a key (the character the target makes of a
//   key joins its queue behind everything posted before the key was taken), and at the end of a
//   string. When everything on its way is characters the text will show and the text is watched,
//   the text is the sign, bounded as TextWatch says. Otherwise, or when the text gives up: two
//   KeyPauses, then CatchUp, then the effect of the keys the text does not count (TextWatch).
//   Keys that share one keyboard state need no Settle between them: the target takes them in order.
// - CatchUp: one RoundTrip per message posted since the target last caught up, and two more. It
//   stops at the first that is not answered in time: a hung target gets only the pauses. The
//   round trips keep the target's queue short; they are no promise that it has taken a given key.
//   A text that shows everything in counts as caught up.
// - Characters the text will show go out without a wait until kMostCharactersOnTheirWay (64)
//   units are on their way; then the text is waited for until at most half of them are (Settle
//   with the pauses when it gives up). The first character after a length that may include a
//   selection (it may replace the selection), and a character key pressed with a Shift that is not
//   held from key to key, are waited for alone.
// - Whatever the text will not show gets a CatchUp as it goes out once kMostMessagesUncaught (32)
//   messages are uncaught: no sign from the target will come.

#include "velorin/sendkey/target_signs.h"
#include "velorin/sendkey/text_watch.h"

namespace velorin {

inline constexpr int kMostCharactersOnTheirWay = 64;
inline constexpr int kMostMessagesUncaught = 32;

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
    // The same, waited for alone until it is in (or the text gives up).
    void PostedCharacterKeyAlone(WindowHandle target);
    // Character messages that add `units` to the text.
    void PostedCharacters(WindowHandle target, int units) { Posted(target, units, false); }
    // Character messages whose effect the text does not count (a line end, a lone lead byte).
    void PostedUncountedCharacters(WindowHandle target) { Posted(target, 0, false); }

    // Waits until everything on its way is taken, as the header says.
    void Settle(WindowHandle target) { Settle(target, false); }
    // Before a character message: a Settle when a key is on its way.
    void SettleKeyOnItsWay(WindowHandle target);
    // After a key released between KeyPauses: round trips for what was posted, then its effect
    // on the text.
    void KeyTakenByPauses(WindowHandle target);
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
    void Settle(WindowHandle target, bool alone);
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
};

}  // namespace velorin
