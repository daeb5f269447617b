#pragma once
// An edit control's text as the sign of what the target has taken of the keys posted to it.
//
// TextWatch owns, for one string to one target:
// - the base: the text's length before the characters on their way, in the target's TTextUnit;
// - whether some text may be selected (the next character then replaces it instead of adding);
// - whether the text is trusted (Tracked). Once it proves nothing it is not watched for the rest
//   of the string, and the caller falls back to the pauses.
// TextWatchMemory owns what outlives a string. The caller keeps it from one string to the next:
// typing makes a new TextWatch for every string.
//
// Promises:
// - Every look at the text is a message the target handles between its keys; within a wait each
//   look after the first comes after a Doze.
// - The text growing is progress, however slowly it grows.
// - A target that leaves a look unanswered while it holds text is busy, and is waited for up to
//   kLongestTextWaitMicroseconds (5 s); a window that holds no text is not watched.
// - Each bound below is a floor: for a slow target it stretches to kStepsOfPacePerWait (4) of its
//   recent steps, never past 5 s.
// Why the bounds are what they are: see docs/behaviour.md, "Slow targets and the text watch".

#include "velorin/sendkey/target_signs.h"

#include <cstdint>
#include <optional>

namespace velorin {

// Microseconds.
inline constexpr std::uint64_t kTextTimeoutMicroseconds = 500000;          // answers without growth
inline constexpr std::uint64_t kLongestTextWaitMicroseconds = 5000000;     // any wait without growth
inline constexpr std::uint64_t kKeyEffectMicroseconds = 100000;            // one key's effect
inline constexpr std::uint64_t kKeyEffectsPerStringMicroseconds = 300000;  // a string's key waits that saw none
inline constexpr std::uint64_t kStepsOfPacePerWait = 4;  // a slow target's steps a bound stretches to

// What a target's text showed in the strings before this one: kept while the strings go to the
// same target, forgotten when one goes to another.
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

    // A new string to `target`: the text trusted, its length to be read, the key effects'
    // allowance whole. The memory of another target (or of other units) is dropped.
    void Begin(WindowHandle target);

    // The target's text shows each character it takes; false once it proved no proof.
    bool Tracked() const { return tracked_; }
    // The base is known.
    bool Known() const { return known_; }
    // Something went out whose effect the text does not count: the length is to be read again.
    void Forget() { known_ = false; }
    TTextUnit Unit() const { return unit_; }
    // Some text may be selected, which the next character replaces.
    bool SelectionMayGo() const { return selectionMayGo_; }

    // Reads the base, with nothing on its way, and whether anything is selected. A key effect
    // still to come from the last string to this target is awaited first (AwaitKeyEffect).
    void ReadLength(WindowHandle target);
    // Before a key whose effect the text does not count, with nothing else on its way: notes the
    // length (read now if it is not known) that AwaitKeyEffect waits to see change.
    void NoteLengthBeforeKey(WindowHandle target);
    // Waits for the effect of the keys since NoteLengthBeforeKey, if any:
    // - ends when the length changes; the base is then known again;
    // - once this target proved that such keys keep its length, a change of its selection ends
    //   it too (the length is then read again);
    // - gives up after kKeyEffectMicroseconds (100 ms) a key, and kKeyEffectsPerStringMicroseconds
    //   (300 ms) for all of a string's waits that saw nothing (4 and 12 of a slow target's steps);
    // - where this target's text has shown such an effect before, one not seen in time is
    //   awaited again before the length is next read, in this string or the next.
    void AwaitKeyEffect(WindowHandle target);
    // Waits until at most `mayStillCome` of `onTheirWay` units posted after the base are not yet
    // in the text. Returns how many still are (the base moved past the rest). Gives up (nothing,
    // no longer tracked):
    // - at once on a length that cannot be true: longer than everything in, or shorter than the
    //   base unless a selection may have been there and now none is (it was replaced);
    // - after kTextTimeoutMicroseconds (500 ms) of answers without growth;
    // - after kLongestTextWaitMicroseconds (5 s) without growth, busy or not.
    // `alone`: one character waited for by itself, which proves the units when it grows the text
    // by just `onTheirWay`.
    std::optional<int> WaitForCharacters(WindowHandle target, int onTheirWay, int mayStillCome, bool alone);

private:
    // What one look at the text's length got.
    enum class TLookAnswer : std::uint8_t {
        laLength,  // the length
        laBusy,    // no answer from a target that holds text
        laNoText,  // no answer from a window that holds none (or has just closed)
    };
    TLookAnswer LookAtLength(WindowHandle target, std::int64_t& length);
    // `floor`, or `times` the kStepsOfPacePerWait steps of the target's pace when longer; at most
    // kLongestTextWaitMicroseconds.
    std::uint64_t PacedBound(std::uint64_t floor, std::uint64_t times = 1) const;
    void NoteStep(std::uint64_t microseconds);
    bool SelectionShowsKeys() const;
    // Waits, within the key allowance, for the length to differ from memory_.lengthBeforeKeys or,
    // given `selectionBefore`, the selection from it. Returns the length it then had; nothing when
    // neither did.
    std::optional<std::int64_t> WaitForEffect(WindowHandle target, const std::optional<TextSelection>& selectionBefore);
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
