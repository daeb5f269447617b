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
//   - at once on a length that cannot be true: longer than the text with everything on its way
//     in (Windows documents that a length may be answered larger than the text, asked across
//     ANSI and Unicode, and someone else may be typing), or shorter than before the characters,
//     unless a selection may have been there and now none is (it was replaced: everything is in);
//   - after kTextTimeoutMicroseconds (500 ms) in which the text answered and did not grow past
//     the longest it has been in this wait, or four of the target's recent steps if that is
//     longer (below);
//   - after kLongestTextWaitMicroseconds (5 s) in which it did not grow, busy or not.
//   Growing is progress however slow the target: a wait for 64 characters into one that takes
//   0.6 s a character lasts 40 s. A text that changes without growing (another hand typing and
//   deleting in it) makes none.
//   A look the target leaves unanswered (busy beyond the question's time limit: a thread that is
//   working answers no question until it next looks at its queue) does not count as a look
//   without progress: a busy target has refused nothing and takes its queue in order once it is
//   back, so it is waited for up to the longest wait; one that answers and shows nothing has
//   taken everything it will take, and is not. A window that holds no text is not watched.
//   While the units are unproven, a wait for everything (`mayStillCome` 0) that finds the text
//   whole looks once more before it ends: a length that counts more than we do (twice, say) reads
//   whole while half the characters are still on their way, and has gone on past it by then.
// - AwaitKeyEffect, after keys whose effect the text does not count (Enter, Tab, Ctrl+V), returns
//   once the length differs from the one noted before them; then the length is known again. It
//   gives up after kKeyEffectMicroseconds (100 ms), and the waits of a string's keys that saw no
//   effect get together no more than kKeyEffectsPerStringMicroseconds (300 ms): most such keys
//   change nothing (arrows, Ctrl+A, keys no layout has), and a block of random bytes holds
//   hundreds of them. For a slow target, four of its recent steps a key and three times that a
//   string, when those are longer.
//   An effect not seen in time may still come, and would make the next wait end too early once
//   it does. Where this target's text has shown such an effect before (a multi-line edit takes
//   Enter as a line end; a single-line one ignores it, and pays nothing), the next read of the
//   length, in this string or the next one to the same target, first waits for it once more
//   within the same bounds; seen then, its time from the key widens the pace.
//   Where such keys have kept this target's length (their wait saw no change of it, and the
//   characters after them grew the text from that same length, or replaced all of it where it
//   was selected: the keys were taken first and changed no length), and its text has never shown
//   their effect, a change of its selection ends the wait too: the keys were taken. A till's code
//   field selects its code on Enter for the next scan to replace; a slow one would otherwise cost
//   four of its steps after every Enter, and the next scan would wait for them. Before that
//   proof, only the length ends the wait: a control that selects on Enter and changes its length
//   later (a code looked up, then cleared) must not have the next scan read it in between.
// A target's pace: the slowest step it took lately (from one change of its text to the next, or
// from a key to its effect), forgotten an eighth a step, for as long as the strings go to it.
// What outlives a string (the pace, the proven units, an effect still to come) is a
// TextWatchMemory that the caller keeps from one string to the next: typing makes a new
// KeyInjector, and with it a new TextWatch, for every string.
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

// What a target's text showed in the strings before this one: kept for as long as the strings go
// to the same target, forgotten when one goes to another.
struct TextWatchMemory {
    WindowHandle target = 0;
    TTextUnit unit = TTextUnit::tuByte;
    bool unitsProven = false;              // a character waited for alone grew the text by just its units
    bool effectsShown = false;             // the text has shown the effect of keys it does not count
    bool lengthKeptByKeys = false;         // such keys were proven to leave its length as it was
    bool lengthKeptToProve = false;        // the last wait for them saw it kept; the next characters tell
    std::int64_t lengthBeforeKeys = 0;     // keys the text does not count went out when it was this long...
    bool effectMayStillCome = false;       // ... and their effect was not seen in time,
    std::uint64_t effectAwaitedSince = 0;  // though awaited since then
    std::uint64_t pace = 0;                // microseconds: the target's slowest recent step
};

class TextWatch {
public:
    // Without `memory`, what the text showed is kept for as long as this watch lives.
    explicit TextWatch(TargetSignsPort& port, TextWatchMemory* memory = nullptr)
        : port_(port), memory_(memory ? *memory : ownMemory_) {}
    TextWatch(const TextWatch&) = delete;  // memory_ may be its own
    TextWatch& operator=(const TextWatch&) = delete;

    // A new string to `target`: its text is trusted, its length is yet to be read, the key
    // effects get their whole allowance, and the units are to be proven again for another target
    // (for the same one, an effect of the last string's keys that may still come is still awaited).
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
    // asks whether anything is selected. A busy target, which leaves the question unanswered, is
    // asked again up to the longest wait; a window that holds no text is no longer tracked.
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
    // A change of the selection shows that keys the text does not count were taken (header).
    bool SelectionShowsKeys() const { return memory_.lengthKeptByKeys && !memory_.effectsShown; }
    // Waits, within the key allowance, for the length to differ from memory_.lengthBeforeKeys or,
    // given `selectionBefore`, the selection from it. Returns the length it then had; nothing when
    // neither did.
    std::optional<std::int64_t> WaitForEffect(WindowHandle target, const std::optional<TextSelection>& selectionBefore);
    // Reads the length into base_ once an effect still to come has come or been waited for.
    bool ReadBase(WindowHandle target);

    TargetSignsPort& port_;
    TextWatchMemory ownMemory_;
    TextWatchMemory& memory_;  // of memory_.target
    bool tracked_ = false;
    bool known_ = false;
    bool selectionMayGo_ = false;
    TTextUnit unit_ = TTextUnit::tuByte;  // what the target's length and our counts are in
    std::int64_t base_ = 0;               // the length before the characters on their way
    bool effectAwaited_ = false;          // keys the text does not count went out (memory_.lengthBeforeKeys)
    std::optional<TextSelection> selectionBeforeKeys_;  // and the selection then, where it shows them
    std::uint64_t effectWaitLeft_ = 0;    // microseconds this string may still spend waiting for no effect
};

}  // namespace velorin
