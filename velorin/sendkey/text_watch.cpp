#include "velorin/sendkey/text_watch.h"

#include <algorithm>

namespace velorin {

void TextWatch::Begin(WindowHandle target) {
    tracked_ = true;  // until the target shows otherwise
    known_ = false;
    selectionMayGo_ = false;
    effectAwaited_ = false;
    unit_ = port_.TextUnit(target);
    if (target != unitsTarget_) {
        unitsProven_ = false;
        pace_ = 0;
    }
    unitsTarget_ = target;
    effectWaitLeft_ = std::min(std::max(kKeyEffectsPerStringMicroseconds, 3 * KeyEffectBound()),
                               kLongestTextWaitMicroseconds);
}

void TextWatch::NoteStep(std::uint64_t microseconds) { pace_ = std::max(microseconds, pace_ - pace_ / 8); }

std::uint64_t TextWatch::NoProgressBound() const {
    return std::min(std::max(kTextTimeoutMicroseconds, kStepsOfPacePerWait * pace_), kLongestTextWaitMicroseconds);
}

std::uint64_t TextWatch::KeyEffectBound() const {
    return std::min(std::max(kKeyEffectMicroseconds, kStepsOfPacePerWait * pace_), kLongestTextWaitMicroseconds);
}

void TextWatch::ReadLength(WindowHandle target) {
    tracked_ = port_.TextLength(target, base_);
    known_ = tracked_;
    selectionMayGo_ = tracked_ && !port_.NothingSelected(target, base_);
}

void TextWatch::NoteLengthBeforeKey(WindowHandle target) {
    if (!tracked_) return;
    if (!known_) {
        tracked_ = port_.TextLength(target, base_);
        if (!tracked_) return;
    }
    effectAwaited_ = true;
    lengthBeforeKeys_ = base_;
}

// A length read while such a key is still on its way would make the next wait end too early:
// the Enter that ends one scan would stand in for the first character of the next.
void TextWatch::AwaitKeyEffect(WindowHandle target) {
    known_ = false;
    if (!effectAwaited_) return;
    effectAwaited_ = false;
    if (!tracked_) return;  // a text that proved no proof is not waited on
    const std::uint64_t start = port_.Microseconds();
    const std::uint64_t longest = std::min(KeyEffectBound(), effectWaitLeft_);
    std::int64_t length = lengthBeforeKeys_;
    bool changed = false;
    while (!changed && port_.Microseconds() - start < longest) {
        // Unanswered: busy, or gone; either way no change seen.
        changed = port_.TextLength(target, length) && length != lengthBeforeKeys_;
        if (!changed) port_.Doze();
    }
    const std::uint64_t waited = port_.Microseconds() - start;
    effectWaitLeft_ -= std::min(effectWaitLeft_, waited);
    if (!changed) return;
    NoteStep(waited);
    // One key at a time goes out unwatched, and its effect comes at once: the text is whole.
    base_ = length;
    known_ = true;
}

std::optional<int> TextWatch::WaitForCharacters(WindowHandle target, int onTheirWay, int mayStillCome, bool alone) {
    const std::uint64_t start = port_.Microseconds();
    std::uint64_t lastProgress = start;
    const std::int64_t whole = base_ + onTheirWay;  // the text with everything in
    std::int64_t length = base_;
    std::int64_t seen = length;
    bool in = false;           // at most `mayStillCome` left
    bool replaced = false;     // a selection was replaced: everything is in
    bool lookedAgain = false;  // the text read whole, and is looked at once more
    for (bool first = true; port_.Microseconds() - start < kLongestTextWaitMicroseconds; first = false) {
        if (!first) port_.Doze();
        const bool answered = port_.TextLength(target, length);
        if (!answered) length = seen;  // busy, or gone: a look without progress either way
        if (answered && length > whole) break;
        if (answered && length < base_) {
            replaced = selectionMayGo_ && port_.NothingSelected(target, length);
            break;
        }
        const std::uint64_t now = port_.Microseconds();
        if (length != seen) {
            NoteStep(now - lastProgress);
            seen = length;
            lastProgress = now;
        }
        if (answered && whole - length <= mayStillCome) {
            in = mayStillCome > 0 || unitsProven_ || lookedAgain;
            if (in) break;
            lookedAgain = true;
            continue;
        }
        // A text that keeps changing without ever holding our characters (another hand at work
        // in it) is not followed for ever either: the loop's bound.
        if (now - lastProgress >= NoProgressBound()) break;
    }
    if (!in && !replaced) {
        tracked_ = false;      // the pauses from here on
        unitsProven_ = false;  // and its units are to be proven again
        return std::nullopt;
    }
    selectionMayGo_ = false;
    if (in && alone && length == whole) unitsProven_ = true;
    base_ = length;
    return replaced ? 0 : static_cast<int>(whole - length);
}

}  // namespace velorin
