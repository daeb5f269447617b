#include "velorin/sendkey/text_watch.h"

#include <algorithm>
#include <utility>

namespace velorin {

void TextWatch::Begin(WindowHandle target) {
    tracked_ = true;  // until the target shows otherwise
    known_ = false;
    selectionMayGo_ = false;
    effectAwaited_ = false;
    unit_ = port_.TextUnit(target);
    // Another window's text shows nothing of what this one did (nor does a handle that came back
    // as a window of the other character set).
    if (target != memory_.target || unit_ != memory_.unit) memory_ = TextWatchMemory{target, unit_};
    // Most keys the text does not count change nothing (arrows, Ctrl+A), and a block of random
    // bytes holds hundreds of them: a string's waits that see nothing get three keys' worth.
    effectWaitLeft_ = PacedBound(kKeyEffectsPerStringMicroseconds, 3);
}

// A target that holds text and leaves a look unanswered is busy, which is not quiet: a thread at
// work answers no question until it next looks at its queue, has refused nothing, and takes its
// queue in order once back. Every wait lets such looks pass up to kLongestTextWaitMicroseconds.
TextWatch::TLookAnswer TextWatch::LookAtLength(WindowHandle target, std::int64_t& length) {
    if (port_.TextLength(target, length)) return TLookAnswer::laLength;
    return port_.HoldsText(target) ? TLookAnswer::laBusy : TLookAnswer::laNoText;
}

// A slow target (a busy till, an emulated machine) outlasts the floors; its text given up on
// would leave the next capital to the pauses, and an Enter not yet taken would let the next
// scan's first character in before it.
std::uint64_t TextWatch::PacedBound(std::uint64_t floor, std::uint64_t times) const {
    return std::min(std::max(floor, times * kStepsOfPacePerWait * memory_.pace), kLongestTextWaitMicroseconds);
}

// The pace: the slowest step lately (one change of the text to the next, or a key to its effect),
// forgotten an eighth a step.
void TextWatch::NoteStep(std::uint64_t microseconds) {
    memory_.pace = std::max(microseconds, memory_.pace - memory_.pace / 8);
}

// Where keys the text does not count were proven to keep the length, and the text never showed
// their effect, a change of the selection shows them taken: a till's code field selects its code
// on Enter. Before that proof only the length counts: a control that selects on Enter and
// changes its length later (a code looked up, then cleared) must not be read in between.
bool TextWatch::SelectionShowsKeys() const { return memory_.lengthKeptByKeys && !memory_.effectsShown; }

void TextWatch::ReadLength(WindowHandle target) {
    known_ = ReadBase(target);
    selectionMayGo_ = known_ && !port_.NothingSelected(target, base_);
}

void TextWatch::NoteLengthBeforeKey(WindowHandle target) {
    if (!tracked_) return;
    if (!known_ && !ReadBase(target)) return;
    effectAwaited_ = true;
    memory_.lengthBeforeKeys = base_;
    TextSelection selection;
    selectionBeforeKeys_.reset();
    if (SelectionShowsKeys() && port_.Selection(target, base_, selection)) selectionBeforeKeys_ = selection;
}

bool TextWatch::ReadBase(WindowHandle target) {
    const std::uint64_t start = port_.Microseconds();
    for (;;) {
        const TLookAnswer look = LookAtLength(target, base_);
        if (look == TLookAnswer::laLength) break;
        if (look == TLookAnswer::laNoText || port_.Microseconds() - start >= kLongestTextWaitMicroseconds) {
            tracked_ = false;
            return false;
        }
        port_.Doze();
    }
    // Back from its work, a target answers questions before it takes the keys posted meanwhile:
    // an effect still to come is waited for only now that it answers.
    if (memory_.effectMayStillCome) {
        memory_.effectMayStillCome = false;
        std::optional<std::int64_t> length;
        if (base_ != memory_.lengthBeforeKeys || (length = WaitForEffect(target, std::nullopt))) {
            NoteStep(port_.Microseconds() - memory_.effectAwaitedSince);
            if (length) base_ = *length;  // as in AwaitKeyEffect: the effect comes at once, the text is whole
        }
    }
    return true;
}

std::optional<std::int64_t> TextWatch::WaitForEffect(WindowHandle target,
                                                      const std::optional<TextSelection>& selectionBefore) {
    const std::uint64_t start = port_.Microseconds();
    const std::uint64_t longest = std::min(PacedBound(kKeyEffectMicroseconds), effectWaitLeft_);
    std::uint64_t quietSince = start;  // the text answered, unchanged, since then
    std::uint64_t now = start;
    while (now - quietSince < longest && now - start < kLongestTextWaitMicroseconds) {
        std::int64_t length = 0;
        const TLookAnswer look = LookAtLength(target, length);
        if (look == TLookAnswer::laLength) {
            if (length != memory_.lengthBeforeKeys) return length;
            TextSelection selection;
            if (selectionBefore && port_.Selection(target, length, selection) && selection != *selectionBefore) {
                return length;
            }
        } else if (look == TLookAnswer::laBusy) {
            quietSince = port_.Microseconds();
        }
        port_.Doze();
        now = port_.Microseconds();
    }
    // Only a wait that saw nothing is charged: a slow target's line ends, seen, are no waste.
    effectWaitLeft_ -= std::min(effectWaitLeft_, now - quietSince);
    return std::nullopt;
}

// A length read while such a key is still on its way would make the next wait end too early:
// the Enter that ends one scan would stand in for the first character of the next.
void TextWatch::AwaitKeyEffect(WindowHandle target) {
    known_ = false;
    if (!effectAwaited_) return;
    effectAwaited_ = false;
    const std::optional<TextSelection> selectionBefore = std::exchange(selectionBeforeKeys_, std::nullopt);
    if (!tracked_) return;  // a text that proved no proof is not waited on
    const std::uint64_t start = port_.Microseconds();
    const std::optional<std::int64_t> length = WaitForEffect(target, selectionBefore);
    if (!length || *length == memory_.lengthBeforeKeys) {
        // Only the selection changed, or nothing in time: the length is read again, and what is
        // selected with it, before the next characters, which tell whether the keys kept it.
        // Where the text has shown such effects, one not seen in time may still come.
        if (length) NoteStep(port_.Microseconds() - start);
        memory_.effectMayStillCome = memory_.effectsShown;
        memory_.effectAwaitedSince = start;
        memory_.lengthKeptToProve = true;
        return;
    }
    memory_.effectsShown = true;
    NoteStep(port_.Microseconds() - start);
    // One key at a time goes out unwatched, and its effect comes at once: the text is whole.
    base_ = *length;
    known_ = true;
}

std::optional<int> TextWatch::WaitForCharacters(WindowHandle target, int onTheirWay, int mayStillCome, bool alone) {
    const std::uint64_t start = port_.Microseconds();
    std::uint64_t lastProgress = start;
    std::uint64_t quietSince = start;               // the text answered without growing since then
    const std::int64_t whole = base_ + onTheirWay;  // the text with everything in
    std::int64_t length = base_;
    std::int64_t most = length;  // the longest the text has been in this wait
    bool in = false;             // at most `mayStillCome` left
    bool replaced = false;       // a selection was replaced: everything is in
    bool lookedAgain = false;    // the text read whole, and is looked at once more
    for (bool first = true;; first = false) {
        if (!first) port_.Doze();
        const TLookAnswer look = LookAtLength(target, length);
        const bool answered = look == TLookAnswer::laLength;
        if (!answered) length = most;
        // Longer than everything: someone else typing, or a length counted in other units
        // (Windows may answer an ANSI question about a Unicode window too long).
        if (answered && length > whole) break;
        if (answered && length < base_) {
            replaced = selectionMayGo_ && port_.NothingSelected(target, length);
            break;
        }
        const std::uint64_t now = port_.Microseconds();
        // Only growth is progress: a text that changes without growing (another hand typing and
        // deleting in it) makes none.
        if (length > most) {
            NoteStep(now - lastProgress);
            most = length;
            lastProgress = quietSince = now;
        }
        if (look == TLookAnswer::laBusy) quietSince = now;
        if (answered && whole - length <= mayStillCome) {
            // Until the units are proven, a text that reads whole may count more than we do
            // (twice, say) and be only half way: it is looked at once more.
            in = mayStillCome > 0 || memory_.unitsProven || lookedAgain;
            if (in) break;
            lookedAgain = true;
            continue;
        }
        if (now - quietSince >= PacedBound(kTextTimeoutMicroseconds) ||
            now - lastProgress >= kLongestTextWaitMicroseconds) {
            break;
        }
    }
    const bool provingKeptLength = std::exchange(memory_.lengthKeptToProve, false);
    if (!in && !replaced) {
        tracked_ = false;             // the pauses from here on
        memory_.unitsProven = false;  // and its units are to be proven again
        return std::nullopt;
    }
    // The first characters after keys whose wait saw the length kept, in on that very length or
    // in place of all of it: the keys, taken before them, changed no length. A late line end
    // would have made the text longer than everything.
    if (provingKeptLength && base_ == memory_.lengthBeforeKeys && length == (replaced ? onTheirWay : whole)) {
        memory_.lengthKeptByKeys = true;
    }
    selectionMayGo_ = false;
    if (in && alone && length == whole) memory_.unitsProven = true;
    base_ = length;
    return replaced ? 0 : static_cast<int>(whole - length);
}

}  // namespace velorin
