#pragma once
// What a typing target shows of how far it has got with the messages posted to it, and the
// waits between two looks: the part of KeyInputPort that InFlightLedger and TextWatch use.

#include "velorin/sendkey/typing_failure.h"

#include <cstdint>

namespace velorin {

// What a target's text length counts: an ANSI window's bytes (a double-byte character is two),
// a Unicode window's UTF-16 units (every character of code page 932 is one).
enum class TTextUnit : std::uint8_t { tuByte, tuUtf16 };

// Where an edit control's selection lies: its two ends, which meet at the caret. Only compared
// with another answer of the same target, so whatever units it counts them in.
struct TextSelection {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const TextSelection&) const = default;
};

class TargetSignsPort {
public:
    virtual ~TargetSignsPort() = default;
    // A short fixed wait that handles none of our messages, so that a target that gives no sign
    // of taking its keys can take them while the keyboard state still fits them. It leaves the
    // processor to others.
    virtual void KeyPause() = 0;
    // For a window that holds no text, once round trips have shown it back at its queue: a short
    // wait of `microseconds` for it to take the key it has come to. Round trips alone let a busy
    // machine's target take a key after its Shift went up; a short wait after them keeps it right
    // (bench/shift_probe.cpp).
    virtual void TakePause(std::uint32_t /*microseconds*/) { KeyPause(); }
    // Sends the target a message that does nothing and waits, bounded, until its thread has
    // handled it; false when it did not in time. A thread handles sent messages whenever it looks
    // at its queue, so round trips keep its queue short, but they are no promise that it has
    // taken a given key: Wine's notepad answers many of them while it works on one character.
    virtual bool RoundTrip(WindowHandle) { return true; }
    // For a target that holds text (an edit control): its length in the units TextUnit names,
    // asked of it and answered when it next looks at its queue. False for any other target, and
    // when it does not answer in time.
    virtual bool TextLength(WindowHandle, std::int64_t& /*length*/) { return false; }
    // True for a target that holds text: one whose TextLength fails only while it is busy (or
    // has just closed).
    virtual bool HoldsText(WindowHandle) { return false; }
    // The units of the target's TextLength, the same for the whole string.
    virtual TTextUnit TextUnit(WindowHandle) { return TTextUnit::tuByte; }
    // True when the target (an edit control `textLength` long) says nothing in it is selected,
    // so that a character adds to its text instead of replacing some. False when unsure.
    virtual bool NothingSelected(WindowHandle, std::int64_t /*textLength*/) { return false; }
    // For a target that holds text (an edit control `textLength` long): its selection, asked like
    // its length. False when it cannot tell (not answered in time, a text too long for the answer).
    virtual bool Selection(WindowHandle, std::int64_t /*textLength*/, TextSelection& /*selection*/) { return false; }
    // For an edit control: the most text it takes, in the units of TextLength, when it was given a
    // limit of its own (a box of a postal code); false for the system's default limit, or no answer.
    virtual bool TextLimit(WindowHandle, std::int64_t& /*limit*/) { return false; }
    // About a millisecond in which the target is left alone.
    virtual void Doze() {}
    // A steady clock in microseconds.
    virtual std::uint64_t Microseconds() { return 0; }
};

}  // namespace velorin
