#pragma once
// Watching an edit control's text for what the target has taken of the keys posted to it: its
// length before the characters on their way, the units it counts them in, whether some of it may
// be selected (the next character replaces the selection instead of adding one), and whether
// those units are proven (a character waited for alone grew the text by just what we count).
//
// The text is trusted until it proves no proof. Then it is not watched for the rest of the
// string (Tracked() turns false) and the caller falls back to the pauses.
//
// The waits, what they promise and when they give up:
// - WaitForCharacters returns once at most `mayStillCome` of the units on their way are not yet
//   in the text. It gives up (no value, and the text is no longer tracked):
//   - at once when the target does not answer, or on a length that cannot be true: longer than
//     the text with everything on its way in (Windows documents that a length may be answered
//     larger than the text, asked across ANSI and Unicode, and someone else may be typing), or
//     shorter than before the characters, unless a selection may have been there and now none is
//     (it was replaced: everything is in);
//   - after kTextTimeoutMicroseconds (500 ms) in which the length did not change, or four of
//     the target's recent steps if that is longer (below);
//   - after kLongestTextWaitMicroseconds (5 s) however the length changes meanwhile.
//   A look the target leaves unanswered (busy beyond the question's time limit) is a look
//   without progress: a busy target is waited for, one that has taken everything and shows
//   nothing is not.
//   While the units are unproven, a wait for everything (`mayStillCome` 0) that finds the text
//   whole looks once more before it ends: a length that counts more than we do (twice, say) reads
//   whole while half the characters are still on their way, and has gone on past it by then.
// - AwaitKeyEffect, after keys whose effect the text does not count (Enter, Tab, Ctrl+V), returns
//   once the length differs from the one noted before them; then the length is known again. It
//   gives up after kKeyEffectMicroseconds (100 ms), and a string's keys together get no more than
//   kKeyEffectsPerStringMicroseconds (300 ms): most such keys change nothing (arrows, Ctrl+A, keys
//   no layout has), and a block of random bytes holds hundreds of them. For a slow target, four
//   of its recent steps a key and three times that a string, when those are longer.
// A target's pace: the slowest step it took lately (from one change of its text to the next, or
// from a key to its effect), forgotten an eighth a step, for as long as the strings go to it.
// Every bound is at most the longest wait, 5 s. A slow target (a busy point-of-sale program, an
// emulated machine) outlasts the pauses: a text given up on would leave the next capital to them,
// to be read without its Shift, and an Enter not yet taken would let the next scan's first
// character in before it.
// Every look at the text is a message the target handles between its keys: within a wait, each
// look after the first comes after a Doze, so that a character it refuses costs no spinning.

#include "velorin/sendkey/target_signs.h"

#include <cstdint>
#include <optional>

namespace velorin {

inline constexpr std::uint64_t kTextTimeoutMicroseconds = 500000;
inline constexpr std::uint64_t kLongestTextWaitMicroseconds = 5000000;
inline constexpr std::uint64_t kKeyEffectMicroseconds = 100000;
inline constexpr std::uint64_t kKeyEffectsPerStringMicroseconds = 300000;
inline constexpr std::uint64_t kStepsOfPacePerWait = 4;

class TextWatch {
public:
    explicit TextWatch(TargetSignsPort& port) : port_(port) {}

    // A new string to `target`: its text is trusted, its length is yet to be read, the key
    // effects get their whole allowance, and the units are to be proven again for another target.
    void Begin(WindowHandle target);

    // The target's text shows each character it takes; false once it proved no proof.
    bool Tracked() const { return tracked_; }
    // The length before the characters on their way is known.
    bool Known() const { return known_; }
    // Something went out whose effect the text does not count: the length is to be read again.
    void Forget() { known_ = false; }
    TTextUnit Unit() const { return unit_; }
    // Some text may be selected, which the next character replaces.
    bool SelectionMayGo() const { return selectionMayGo_; }

    // Reads the length, with nothing on its way, as the base the next characters add to, and
    // asks whether anything is selected. A target that does not answer is no longer tracked.
    void ReadLength(WindowHandle target);
    // Before a key whose effect the text does not count, with nothing else on its way: notes the
    // length (read now if it is not known) that AwaitKeyEffect waits to see change.
    void NoteLengthBeforeKey(WindowHandle target);
    // Waits for the effect of the keys since NoteLengthBeforeKey, if any, as the header says. The
    // length is known afterwards only when the text changed.
    void AwaitKeyEffect(WindowHandle target);
    // Waits, as the header says, until at most `mayStillCome` of `onTheirWay` units posted after
    // the base are not yet in the text. `alone`: they are one character, waited for by itself,
    // which proves the units when it grows the text by just `onTheirWay`. Returns how many units
    // are still on their way, the base moved past the rest; nothing when the text gave up.
    std::optional<int> WaitForCharacters(WindowHandle target, int onTheirWay, int mayStillCome, bool alone);

private:
    // Notes a step of the target's: the pace takes the slower of it and itself less an eighth.
    void NoteStep(std::uint64_t microseconds);
    // The bounds above, for this target's pace.
    std::uint64_t NoProgressBound() const;
    std::uint64_t KeyEffectBound() const;

    TargetSignsPort& port_;
    bool tracked_ = false;
    bool known_ = false;
    bool selectionMayGo_ = false;
    bool unitsProven_ = false;  // for unitsTarget_
    WindowHandle unitsTarget_ = 0;
    TTextUnit unit_ = TTextUnit::tuByte;  // what the target's length and our counts are in
    std::int64_t base_ = 0;               // the length before the characters on their way
    bool effectAwaited_ = false;          // keys the text does not count went out...
    std::int64_t lengthBeforeKeys_ = 0;   // ... when it was this long
    std::uint64_t effectWaitLeft_ = 0;    // microseconds this string may still spend on their effects
    std::uint64_t pace_ = 0;              // microseconds: unitsTarget_'s slowest recent step
};

}  // namespace velorin
