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
    effectWaitLeft_ = std::min(std::max(kKeyEffectsPerStringMicroseconds, 3 * KeyEffectBound()),
                               kLongestTextWaitMicroseconds);
}

void TextWatch::NoteStep(std::uint64_t microseconds) {
    memory_.pace = std::max(microseconds, memory_.pace - memory_.pace / 8);
}

std::uint64_t TextWatch::NoProgressBound() const {
    return std::min(std::max(kTextTimeoutMicroseconds, kStepsOfPacePerWait * memory_.pace),
                    kLongestTextWaitMicroseconds);
}

std::uint64_t TextWatch::KeyEffectBound() const {
    return std::min(std::max(kKeyEffectMicroseconds, kStepsOfPacePerWait * memory_.pace), kLongestTextWaitMicroseconds);
}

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
    // A busy target leaves a look unanswered: it is looked at again, up to the longest wait,
    // before its text is given up on; a window that holds no text is given up on at once.
    const std::uint64_t start = port_.Microseconds();
    while (!port_.TextLength(target, base_)) {
        if (!port_.HoldsText(target) || port_.Microseconds() - start >= kLongestTextWaitMicroseconds) {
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
    const std::uint64_t longest = std::min(KeyEffectBound(), effectWaitLeft_);
    std::uint64_t quietSince = start;  // the text answered, unchanged, since then
    std::uint64_t now = start;
    while (now - quietSince < longest && now - start < kLongestTextWaitMicroseconds) {
        std::int64_t length = 0;
        const bool answered = port_.TextLength(target, length);
        if (answered && length != memory_.lengthBeforeKeys) return length;
        TextSelection selection;
        const bool selectionMoved =
            answered && selectionBefore && port_.Selection(target, length, selection) && selection != *selectionBefore;
        if (selectionMoved) return length;
        // Busy: the key may be ahead of it still, and the time is not the key's.
        if (!answered && port_.HoldsText(target)) quietSince = port_.Microseconds();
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
        const bool answered = port_.TextLength(target, length);
        if (!answered) length = most;
        if (answered && length > whole) break;
        if (answered && length < base_) {
            replaced = selectionMayGo_ && port_.NothingSelected(target, length);
            break;
        }
        const std::uint64_t now = port_.Microseconds();
        if (length > most) {
            NoteStep(now - lastProgress);
            most = length;
            lastProgress = quietSince = now;
        }
        // Busy: it has refused nothing, and takes its queue in order once it is back.
        if (!answered && port_.HoldsText(target)) quietSince = now;
        if (answered && whole - length <= mayStillCome) {
            in = mayStillCome > 0 || memory_.unitsProven || lookedAgain;
            if (in) break;
            lookedAgain = true;
            continue;
        }
        // Progress is the text growing toward our characters, however slowly: each of them ends
        // a wait for the next. A text that changes without growing (another hand typing and
        // deleting in it) makes none, nor does a target busy for longer than the longest wait.
        if (now - quietSince >= NoProgressBound() || now - lastProgress >= kLongestTextWaitMicroseconds) break;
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
