#include "velorin/sendkey/key_injector.h"

#include "jp_layout.h"
#include "us_layout.h"

#include "platform/code_page_932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velorin {
namespace {

constexpr std::uint32_t kOwnThread = 7;
constexpr std::uint32_t kTargetThread = 9;
constexpr WindowHandle kForeground = 0x500;
constexpr WindowHandle kTargetFocus = 0x510;
constexpr WindowHandle kOwnFocus = 0x610;

// How the simulated edit control answers for its length: as it is, twice that (as Windows allows
// for an ANSI caller of a Unicode window), as it was a few chances to work ago (a pause is a long
// while), or now and then (every third answer, the first among them) 100 more, more than can ever
// be on its way.
enum class LengthAnswer { exact, doubled, lagging, overshooting };

// Records every call as one line. A post also records the Shift and Control bytes of the
// keyboard state at that moment.
//
// Behind it, the target is a thread with a queue: it takes the messages posted to it only when
// it gets the chance (a round trip, a look at its text, a doze: `takesPerChance` messages each; a
// pause: all of them, which is what the pauses are for). It translates a key when it takes it,
// with the Shift byte as it is at that moment, and the character joins the queue's end, as
// TranslateMessage does. `typed` is every character it made, in order; for an edit control,
// its text. `taken` is every message it took, with the Shift and Control bytes at that moment.
class RecordingPort final : public KeyInputPort {
public:
    std::vector<std::string> log;
    KeyboardState state{};
    std::uint32_t foregroundThread = kTargetThread;
    std::uint32_t attachedTo = 0;  // the thread our input is shared with, 0 if none
    int processCallsUntilCancel = -1;  // the program starts ending after this many, -1 never
    bool logRoundTrips = false;
    int roundTripsUntilHung = -1;  // the target stops answering after this many, -1 never
    bool holdsText = false;        // the target is an edit control
    bool textFrozen = false;       // ... that stops taking characters in
    size_t takesPerChance = 1;
    bool pausesTakeAll = true;  // false: a pause is one more chance, no more
    bool roundTripsTake = true;  // false: answered without taking a message, as Wine's notepad does
    std::mt19937* uneven = nullptr;  // set: each chance takes 0, 1 or 2 messages, at random
    std::deque<std::pair<std::uint32_t, std::uintptr_t>> queue;
    std::string typed;
    std::vector<std::string> taken;
    std::string typedAtErrorBox;  // what the target had typed when the error box was shown
    size_t longestQueue = 0;
    std::uint64_t clock = 0;
    int stallAfterEnter = 0;  // chances the target takes nothing after taking an Enter key (a repaint)
    int stalled = 0;
    // Microseconds the target works after taking an Enter key (a program that looks the code
    // up): it takes nothing and answers nothing meanwhile, and each question waits out its time
    // limit (200 ms) or the rest of the work. Back, it answers the question waiting for it
    // before it takes the next message, as a thread handles sent messages first.
    std::uint64_t busyAfterEnter = 0;
    std::uint64_t busyUntil = 0;
    bool wasBusy = false;
    bool Busy() {
        if (clock >= busyUntil) return false;
        clock += std::min<std::uint64_t>(200000, busyUntil - clock);
        wasBusy = true;
        return true;
    }
    bool BackFromWork() { return std::exchange(wasBusy, false); }

    std::uint32_t CurrentThreadId() override { return kOwnThread; }
    WindowHandle ForegroundWindow() override { return foreground; }
    std::uint32_t WindowThreadId(WindowHandle) override { return foregroundThread; }
    void AttachThreadInput(std::uint32_t from, std::uint32_t to, bool attach) override {
        Add("attach " + std::to_string(from) + "->" + std::to_string(to) + (attach ? " on" : " off"));
        attachedTo = (attach && from != to) ? (from == kOwnThread ? to : from) : 0;
    }
    WindowHandle Focus() override { return attachedTo == kTargetThread ? kTargetFocus : kOwnFocus; }
    WindowHandle foreground = kForeground;
    WindowHandle targetFocus = kTargetFocus;  // the focus of the target's thread
    TTargetKind targetKind = TTargetKind::tkApplication;
    WindowHandle ThreadFocus(std::uint32_t thread) override {
        return thread == kTargetThread ? targetFocus : thread == kOwnThread ? kOwnFocus : 0;
    }
    // A form: each key-down of `focusMoves` taken, first to last, moves the focus to its window;
    // `otherWindow` is a control of another top-level window.
    std::deque<std::pair<std::uintptr_t, WindowHandle>> focusMoves;
    WindowHandle otherWindow = 0;
    WindowHandle TopLevelOf(WindowHandle control) override { return control == otherWindow ? 0x700 : foreground; }
    TTargetKind KindOfTarget(WindowHandle window) override {
        return window == kOwnFocus ? TTargetKind::tkOwnProgram : targetKind;
    }
    // The program's own work in order: "process" for each ProcessMessages, "held" and "free" as
    // our Shift or Control goes into the keyboard state and out of it.
    std::vector<std::string> ownWork;
    void HoldOwnWork(bool held) override { ownWork.push_back(held ? "held" : "free"); }
    void SetActiveWindow(WindowHandle window) override { Add("activate " + Hex(window)); }
    int postsUntilRefused = -1;  // the target refuses every post after this many, -1 never
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) override {
        const std::string line = MessageName(message) + " " + Hex(wParam) + " " + Hex(lParam) + " to " + Hex(window) +
                                 " shift=" + Hex(state[kVkShift]) + " ctrl=" + Hex(state[kVkControl]);
        if (postsUntilRefused == 0) {
            Add("refused " + line);
            return false;
        }
        if (postsUntilRefused > 0) --postsUntilRefused;
        Add(line);
        queue.emplace_back(message, wParam);
        longestQueue = std::max(longestQueue, queue.size());
        return true;
    }
    bool TextLength(WindowHandle, std::int64_t& length) override {
        if (!holdsText) return false;
        Add("text? shift=" + Hex(state[kVkShift]));
        if (Busy()) return false;
        if (!BackFromWork()) Take(Chance());
        const std::int64_t now = TrueLength();
        switch (answer) {
        case LengthAnswer::exact: length = now; break;
        case LengthAnswer::doubled: length = 2 * now; break;
        case LengthAnswer::lagging: length = lengths.size() > kLag ? lengths[lengths.size() - 1 - kLag] : 0; break;
        case LengthAnswer::overshooting: length = now + (++lengthsAnswered % 3 == 1 ? 100 : 0); break;
        }
        if (textWanders) length += looks++ % 2;  // someone else keeps typing and deleting a character
        return true;
    }
    TTextUnit TextUnit(WindowHandle) override { return unit; }
    // A Unicode window takes UTF-16 units (posted as "WM_CHAR(W)"); an ANSI one, the code page 932
    // bytes of the characters in `ansi` alone.
    bool unicodeWindow = true;
    std::map<char32_t, std::string> ansi;
    std::u16string units;  // the UTF-16 units the target took
    bool TakesUnicode(WindowHandle) override { return unicodeWindow; }
    std::optional<std::string> AnsiOfCharacter(char32_t code) override {
        const auto found = ansi.find(code);
        return found == ansi.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    static constexpr std::uint32_t kUnicodeMark = 0x10000;
    bool PostUnicodeMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::uint32_t lParam) override {
        return PostMessage(window, message | kUnicodeMark, wParam, lParam);
    }
    TTextUnit unit = TTextUnit::tuByte;  // what the control's length counts
    LengthAnswer answer = LengthAnswer::exact;
    static constexpr size_t kLag = 3;
    std::vector<std::int64_t> lengths;  // the true length after each chance
    int lengthsAnswered = 0;
    // In bytes, or in UTF-16 units: a double-byte character is one, and its lead byte alone none
    // (the system holds it for the second).
    std::int64_t TrueLength() const {
        if (unit == TTextUnit::tuByte) return static_cast<std::int64_t>(typed.size());
        std::int64_t units = 0;
        for (size_t i = 0; i < typed.size(); ++i) {
            if (!plat::IsLeadByte932(static_cast<std::uint8_t>(typed[i]))) {
                ++units;
            } else if (i + 1 < typed.size()) {
                ++units;
                ++i;
            }
        }
        return units;
    }
    bool nothingSelected = false;  // what the edit control says of its selection
    bool textWanders = false;
    int looks = 0;
    // A single-line edit control, as a till's code field: it takes no line end, selects all its
    // text when it takes an Enter, and takes the next character in its place. `entered` is its
    // text at each Enter, with "+" after it where the Enter was taken with Shift down.
    bool singleLine = false;
    bool allSelected = false;
    std::vector<std::string> entered;
    std::uint64_t busyAfterCharacter = 0;  // microseconds it works after each character it takes
    bool HoldsText(WindowHandle) override { return holdsText; }
    bool NothingSelected(WindowHandle, std::int64_t) override {
        if (holdsText) Add("selection?");
        return holdsText && (singleLine ? !allSelected : nothingSelected);
    }
    bool Selection(WindowHandle, std::int64_t, TextSelection& selection) override {
        if (!holdsText || !singleLine) return false;
        Add("selected where?");
        if (Busy()) return false;
        selection = {allSelected ? 0 : TrueLength(), TrueLength()};
        return true;
    }
    void Doze() override {
        Add("doze");
        Take(Chance());
    }
    std::uint64_t Microseconds() override { return clock += 1000; }
    void GetKeyboardState(KeyboardState& out) override { out = state; }
    void SetKeyboardState(const KeyboardState& in) override { state = in; }
    void ProcessMessages() override {
        Add("process");
        ownWork.push_back("process");
        if (processCallsUntilCancel > 0) --processCallsUntilCancel;
    }
    bool Cancelled() override { return processCallsUntilCancel == 0; }
    // After round trips: a target that takes its messages in the pauses takes them all, else a
    // short pause is one more chance, no more (the round trips took the rest).
    void TakePause(std::uint32_t) override {
        Add("take pause");
        Take(pausesTakeAll && takesPerChance == 0 ? queue.size() * 2 : Chance());
    }
    void KeyPause() override {
        Add("pause");
        Take(pausesTakeAll ? queue.size() * 2 : Chance());  // with all the characters made meanwhile
        for (size_t i = 0; pausesTakeAll && i < kLag; ++i) Take(0);  // a long while
    }
    std::int16_t (*layout)(std::uint8_t) = testing::UsLayoutScan;  // the target's keyboard layout
    std::int16_t ScanCharacter(std::uint8_t c) override { return layout(c); }
    void ShowUnclosedBraceError() override {
        Add("error box");
        typedAtErrorBox = typed;
    }
    bool RoundTrip(WindowHandle window) override {
        if (logRoundTrips) Add("round trip to " + Hex(window) + " shift=" + Hex(state[kVkShift]));
        if (roundTripsUntilHung == 0 || Busy()) return false;
        if (roundTripsUntilHung > 0) --roundTripsUntilHung;
        if (roundTripsTake && !BackFromWork()) Take(Chance());
        return true;
    }

    size_t Chance() {
        return uneven ? static_cast<size_t>(std::uniform_int_distribution<int>(0, 2)(*uneven)) : takesPerChance;
    }
    void Take(size_t messages) {
        if (clock < busyUntil) messages = 0;
        if (stalled > 0) {
            --stalled;
            messages = 0;
        }
        for (; messages > 0 && !queue.empty() && stalled == 0 && clock >= busyUntil; --messages) {
            const auto [message, wParam] = queue.front();
            queue.pop_front();
            taken.push_back(MessageName(message) + " " + Hex(wParam) + " shift=" + Hex(state[kVkShift]) +
                            " ctrl=" + Hex(state[kVkControl]));
            if (message == kWmKeyDown) {
                if (!focusMoves.empty() && focusMoves.front().first == wParam) {
                    targetFocus = focusMoves.front().second;
                    focusMoves.pop_front();
                }
                if (wParam == 0x0D) {  // VK_RETURN
                    stalled = stallAfterEnter;
                    busyUntil = clock + busyAfterEnter;
                    if (singleLine) {
                        entered.push_back(typed + ((state[kVkShift] & 0x80) ? "+" : ""));
                        allSelected = true;
                    }
                }
                const int shifted = (state[kVkShift] & 0x80) ? 0x100 : 0;
                for (int c = 1; c < 256; ++c) {
                    if (testing::UsLayoutScan(static_cast<std::uint8_t>(c)) == (shifted | static_cast<int>(wParam))) {
                        queue.emplace_back(kWmChar, c);
                        break;
                    }
                }
            } else if (message == (kWmChar | kUnicodeMark)) {
                units += static_cast<char16_t>(wParam);
                typed += 'U';  // one unit of the text, as a Unicode edit control counts it
            } else if (message == kWmChar && !holdsText) {
                typed += static_cast<char>(wParam);
            } else if (message == kWmChar && singleLine) {
                if (wParam >= 0x20 && std::exchange(allSelected, false)) typed.clear();
                if (wParam >= 0x20) typed += static_cast<char>(wParam);
                busyUntil = clock + busyAfterCharacter;
            } else if (message == kWmChar && !textFrozen) {
                // As a multi-line edit control takes characters: a line end is two bytes, a
                // backspace takes one away, other control characters do nothing.
                if (wParam == '\r' || wParam == '\n') {
                    typed += "\r\n";
                } else if (wParam == '\b') {
                    if (!typed.empty()) typed.pop_back();
                } else if (wParam >= 0x20 || wParam == '\t') {
                    typed += static_cast<char>(wParam);
                }
            }
        }
        lengths.push_back(TrueLength());  // after every chance
    }

    // The lines that are posts, without the rest.
    std::vector<std::string> Posts() const {
        std::vector<std::string> posts;
        for (const std::string& line : log) {
            if (line.starts_with("WM_")) posts.push_back(line);
        }
        return posts;
    }
    // The posts, refused ones included.
    std::vector<std::string> PostsTried() const {
        std::vector<std::string> posts;
        for (const std::string& line : log) {
            if (line.starts_with("WM_") || line.starts_with("refused ")) posts.push_back(line);
        }
        return posts;
    }

private:
    void Add(std::string line) { log.push_back(std::move(line)); }
    static std::string Hex(std::uintmax_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "%jX", value);
        return text;
    }
    static std::string MessageName(std::uint32_t message) {
        switch (message) {
        case kWmKeyDown: return "WM_KEYDOWN";
        case kWmKeyUp: return "WM_KEYUP";
        case kWmChar: return "WM_CHAR";
        case kWmChar | kUnicodeMark: return "WM_CHAR(W)";
        case kWmSysKeyDown: return "WM_SYSKEYDOWN";
        default: return "WM_" + Hex(message);
        }
    }
};

// What an edit control holds after these characters: each line end is CR LF.
std::string InEditControl(const std::string& characters) {
    std::string text;
    for (const char c : characters) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
    return text;
}

class KeyInjectorTest : public ::testing::Test {
protected:
    RecordingPort port;
    KeyInjector injector{port};

    void FindTarget() {
        ASSERT_EQ(injector.FindFocusWindow(), kTargetFocus);
        port.log.clear();
    }
};

// The focus of the foreground thread is read without attaching to it.
TEST_F(KeyInjectorTest, FindFocusWindowReadsTheForegroundThreadsFocusWithoutAttaching) {
    EXPECT_EQ(injector.FindFocusWindow(), kTargetFocus);
    EXPECT_TRUE(port.log.empty());
    EXPECT_EQ(injector.OwnThreadId(), kOwnThread);
    EXPECT_EQ(injector.ForegroundThreadId(), kTargetThread);

    port.foregroundThread = kOwnThread;
    EXPECT_EQ(injector.FindFocusWindow(), kOwnFocus);
    port.foreground = 0;  // nothing in front: no thread, no focus
    EXPECT_EQ(injector.FindFocusWindow(), 0u);
    EXPECT_EQ(injector.ForegroundThreadId(), 0u);
    EXPECT_TRUE(port.log.empty());
}

// Keys posted to no window land in our own queue and are lost; the desktop searches its icons
// with them; a window of ours (a box) would take a scan's Enter as its OK. Nothing of the string
// goes out then, nothing is attached, and the failure says why. A window in front that has the
// focus itself (one without controls) takes the keys.
TEST(KeyInjectorTargets, NothingIsTypedWhereNothingCanTakeTheKeys) {
    struct Case {
        const char* front;
        WindowHandle foreground;
        std::uint32_t foregroundThread;
        WindowHandle focus;
        TTargetKind kind;
        TTypingFailure failure;
    };
    const Case cases[] = {
        {"no window in front", 0, kTargetThread, kTargetFocus, TTargetKind::tkApplication, TTypingFailure::tfNoTarget},
        {"a window whose thread has no focus", kForeground, kTargetThread, 0, TTargetKind::tkApplication,
         TTypingFailure::tfNoTarget},
        {"the desktop", kForeground, kTargetThread, kTargetFocus, TTargetKind::tkDesktop, TTypingFailure::tfNoTarget},
        {"a box of ours", kForeground, kOwnThread, kOwnFocus, TTargetKind::tkApplication, TTypingFailure::tfOwnWindow},
        {"a window without controls, focused itself", kForeground, kTargetThread, kForeground,
         TTargetKind::tkApplication, TTypingFailure::tfNone},
    };
    for (const Case& c : cases) {
        RecordingPort port;
        port.foreground = c.foreground;
        port.foregroundThread = c.foregroundThread;
        port.targetFocus = c.focus;
        port.targetKind = c.kind;
        KeyInjector typing(port);
        EXPECT_EQ(typing.SendKeys("ab{").End,
                  c.failure == TTypingFailure::tfNone ? TKeyParseEnd::kpeUnclosedBrace : TKeyParseEnd::kpeEndOfString)
            << c.front;
        EXPECT_EQ(typing.Failure(), c.failure) << c.front;
        if (c.failure == TTypingFailure::tfNone) {
            EXPECT_EQ(port.typed, "ab") << c.front;
            continue;
        }
        EXPECT_TRUE(port.log.empty()) << c.front << ": " << port.log.front();  // no post, no attachment, no box
    }
}

// Shift and Control go down around the key and are held in the keyboard state shared with the
// target until it has taken the key, down and up; then they go back to 0.
TEST_F(KeyInjectorTest, ShiftAndCtrlWrapTheKeyAndAreHeldInTheKeyboardStateUntilItIsTaken) {
    FindTarget();
    port.state[0x41] = 0x01;  // other bytes are left alone
    injector.PostKey(kTargetFocus, 0x41, 1, true, true, false);
    EXPECT_EQ(port.log.front(), "attach 7->9 on");  // before the keyboard state is changed
    EXPECT_EQ(port.Posts(), (std::vector<std::string>{
                                "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0",
                                "WM_KEYDOWN 11 1 to 510 shift=0 ctrl=0",
                                "WM_KEYDOWN 41 1 to 510 shift=81 ctrl=81",
                                "WM_KEYUP 41 C0000001 to 510 shift=81 ctrl=81",
                                "WM_KEYUP 11 C0000001 to 510 shift=81 ctrl=81",
                                "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=81",
                            }));
    std::vector<std::string> keyTaken;
    for (const std::string& message : port.taken) {
        if (message.starts_with("WM_KEYDOWN 41 ") || message.starts_with("WM_KEYUP 41 ")) keyTaken.push_back(message);
    }
    EXPECT_EQ(keyTaken, (std::vector<std::string>{"WM_KEYDOWN 41 shift=81 ctrl=81", "WM_KEYUP 41 shift=81 ctrl=81"}));
    // A window that shows nothing of its progress: round trips, then one short pause, before the
    // bytes go back.
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "pause"), 0);
    const auto takePause = std::find(port.log.begin(), port.log.end(), "take pause");
    EXPECT_LT(takePause, std::find_if(port.log.begin(), port.log.end(),
                                      [](const std::string& line) { return line.starts_with("WM_KEYUP 11"); }));
    EXPECT_EQ(port.typed, "A");
    EXPECT_EQ(port.state[kVkShift], 0);
    EXPECT_EQ(port.state[kVkControl], 0);
    EXPECT_EQ(port.state[0x41], 0x01);
}

TEST_F(KeyInjectorTest, ShiftAloneLeavesTheControlByteAlone) {
    FindTarget();
    port.state[kVkControl] = 0x80;
    injector.PostKey(kTargetFocus, 0x41, 1, true, false, false);
    EXPECT_EQ(port.Posts(), (std::vector<std::string>{
                                "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=80",
                                "WM_KEYDOWN 41 1 to 510 shift=81 ctrl=80",
                                "WM_KEYUP 41 C0000001 to 510 shift=81 ctrl=80",
                                "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=80",
                            }));
    EXPECT_EQ(port.state[kVkShift], 0);
    EXPECT_EQ(port.state[kVkControl], 0x80);
}

TEST_F(KeyInjectorTest, AltIsALoneSystemKeyDownWhateverElseIsSet) {
    FindTarget();
    injector.PostKey(kTargetFocus, 0x46, 2, true, true, true);
    EXPECT_EQ(port.Posts(), (std::vector<std::string>{
                                "WM_SYSKEYDOWN 46 20000001 to 510 shift=0 ctrl=0",
                                "WM_SYSKEYDOWN 46 20000001 to 510 shift=0 ctrl=0",
                            }));
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "attach 7->9 on"), 2);  // for each press
    EXPECT_EQ(port.state[kVkShift], 0);
    EXPECT_EQ(port.state[kVkControl], 0);
}

TEST_F(KeyInjectorTest, CountRepeatsTheWholeSequenceAndNothingBelowOne) {
    FindTarget();
    for (int count : {0, -5}) {
        injector.PostKey(kTargetFocus, 9, count, true, false, false);
        EXPECT_TRUE(port.log.empty()) << "count " << count;
    }
    injector.PostKey(kTargetFocus, 9, 3, false, false, false);
    const std::vector<std::string> once{"WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0",
                                        "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0"};
    std::vector<std::string> thrice;
    for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(port.Posts(), thrice);
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "attach 7->9 on"), 3);  // for each press
}

// A character message needs no clock, unless a key went out before it: the character the
// target makes of that key joins its queue behind everything posted meanwhile. A target that
// stops answering round trips gets no more of them.
TEST_F(KeyInjectorTest, ACharacterMessageWaitsOnlyForAKeyBeforeIt) {
    FindTarget();
    injector.TypeUnwatchedByte(kTargetFocus, 0x82);
    injector.TypeUnwatchedByte(kTargetFocus, 0x00);
    EXPECT_EQ(port.Posts(),
              (std::vector<std::string>{"WM_CHAR 82 1 to 510 shift=0 ctrl=0", "WM_CHAR 0 1 to 510 shift=0 ctrl=0"}));
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "pause"), 0);

    RecordingPort hanging;
    hanging.logRoundTrips = true;
    hanging.roundTripsUntilHung = 1;
    KeyInjector typing(hanging);
    ASSERT_EQ(typing.FindFocusWindow(), kTargetFocus);
    typing.PostKey(kTargetFocus, 0x41, 1, false, false, false);
    typing.TypeUnwatchedByte(kTargetFocus, 0x62);
    hanging.Take(hanging.queue.size() * 2);
    EXPECT_EQ(hanging.typed, "ab");
    EXPECT_EQ(std::count(hanging.log.begin(), hanging.log.end(), "round trip to 510 shift=0"), 2)
        << "one answered, one not, and no more";
}

// Whatever the target: an edit control whose text shows each character, or a window that gives
// no sign; slow (one message each time it gets the chance) or quicker. Each key is translated
// with the Shift it was meant to have, and the characters come out in order.
TEST(KeyInjectorTargets, EveryCharacterComesOutRightHoweverSlowlyTheTargetTakesItsMessages) {
    const std::string longPlain(150, 'q');
    const struct {
        std::string keys;
        std::string typed;
    } cases[] = {
        {"AbC\x82\xA0" "dEf\x8A\xBF" "1G2h{ENTER}xY~", "AbC\x82\xA0" "dEf\x8A\xBF" "1G2h\rxY"},  // ~ is the Pause key
        {"ab!@cd", "ab!@cd"},
        {"\xCBKx\xB1" "a\xB1" "z", "\xCBKx\xB1" "a\xB1" "z"},  // half-width katakana, each with the byte after it
        {longPlain + "ZZ" + longPlain, longPlain + "ZZ" + longPlain},
    };
    for (const bool hold : {false, true}) {
      for (const bool edit : {true, false}) {
        for (const size_t takes : {size_t{1}, size_t{3}}) {
            for (const auto& c : cases) {
                RecordingPort port;
                port.holdsText = edit;
                port.takesPerChance = takes;
                KeyInjector injector(port, hold);
                ASSERT_EQ(injector.SendKeys(c.keys).End, TKeyParseEnd::kpeEndOfString);
                const std::string where = std::string(hold ? "held modifiers, " : "") + (edit ? "edit, " : "window, ") +
                                          std::to_string(takes) + " per chance: " + c.keys.substr(0, 20);
                EXPECT_EQ(port.typed, edit ? InEditControl(c.typed) : c.typed) << where;
                EXPECT_TRUE(port.queue.empty()) << where << ": the string ends with everything taken";
                EXPECT_LE(port.longestQueue, 200u) << where << ": the queue is kept short";
                EXPECT_EQ(port.state[kVkShift], 0) << where;
            }
        }
      }
    }
}

// A long run of random codes, each ended by Enter, into an edit control that takes its messages
// at an uneven pace and only ever when the text is looked at: every character right.
TEST(KeyInjectorTargets, RandomCodesIntoAnUnevenEditControlComeOutRight) {
  for (const bool hold : {false, true}) {
    RecordingPort port;
    KeyInjector injector(port, hold);
    port.holdsText = true;
    port.pausesTakeAll = false;
    port.roundTripsTake = false;
    std::mt19937 random(20261216);
    port.uneven = &random;
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::string plain = "abcxyz0189 ", shifted = "ABCXYZ!@#";
    const auto code = [&] {
        std::string keys;
        for (int i = 1 + pick(10); i > 0; --i) {
            switch (pick(5)) {
            case 0: keys += plain[static_cast<size_t>(pick(static_cast<int>(plain.size())))]; break;
            case 1: keys += shifted[static_cast<size_t>(pick(static_cast<int>(shifted.size())))]; break;
            case 2: keys += "\x82\xA0"; break;  // a double-byte character
            case 3: keys += "\xB1"; break;      // a half-width katakana: it takes the byte after it, a line end too
            default: keys += plain[static_cast<size_t>(pick(3))]; break;
            }
        }
        // Ended by a line end as it came from the scanner, or by the Enter key (not after a
        // half-width katakana, which would take the brace as its second byte).
        return keys + (pick(2) && keys.back() != '\xB1' ? "{ENTER}" : "\r");
    };
    std::string expected;
    for (int burst = 0; burst < 200; ++burst) {
        std::string keys;  // one to three codes in one string, as they come in one block
        for (int i = 1 + pick(3); i > 0; --i) keys += code();
        port.nothingSelected = pick(2);  // the control says so, or we cannot tell
        ASSERT_EQ(injector.SendKeys(keys).End, TKeyParseEnd::kpeEndOfString);
        for (size_t at; (at = keys.find("{ENTER}")) != std::string::npos;) keys.replace(at, 7, "\r");
        expected += InEditControl(keys);
        port.Take(static_cast<size_t>(pick(4)));  // between two blocks
        ASSERT_EQ(port.typed, expected.substr(0, port.typed.size())) << "block " << burst << ": " << keys << (hold ? ", held" : "");
    }
    port.Take(port.queue.size() * 2);
    EXPECT_EQ(port.typed, expected);
  }
}

// A multi-line edit control that now and then is slow after taking an Enter, for longer than the
// wait for the Enter's effect: it stalls (answers, but takes nothing: a repaint), or it works and
// answers nothing meanwhile (a point-of-sale program looking the code up; the emulated machine's
// notepad drawing a glyph for the first time). The line end lands after the wait gave up, in the
// next string or between two keys of this one. Counted as the next characters, it would let a
// key go out before the one ahead of it is taken (a capital read without its Shift, a small
// letter with one, a key overtaken by the character message behind it). Typed as Velorin types:
// a new injector for every string, with what the text showed kept from one to the next. The
// first two codes came out wrong in the emulated machine, each after a line end.
TEST(KeyInjectorTargets, AnEnterWhoseLineEndComesLateIsNotTakenForTheNextCharacters) {
    const std::string codes[] = {
        "I!\x82\xE7'\x8D\x92I5E\x91\xAC@\r",  // I!ら'穀I5E速@
        "9?\xD9\r\xD3\x83Ky.O\xBCG\r",        // ﾙ takes the line end as its second byte
        "fZ\x82\xA0u#\xB7\xA8"
        "C{ENTER}",
        "aB{ENTER}{ENTER}cD{ENTER}",
        "x{ENTER}Y\r",
    };
    const struct {
        int stallChances;
        std::uint64_t busyMs;
    } slowness[] = {{0, 0}, {150, 0}, {300, 0}, {0, 300}, {0, 1500}, {0, 4000}};
    for (const auto& slow : slowness) {
        for (const std::string& code : codes) {
            RecordingPort port;
            port.holdsText = true;
            port.nothingSelected = true;
            port.pausesTakeAll = false;
            port.roundTripsTake = false;  // as Wine's notepad answers them
            TextWatchMemory memory;
            std::string expected;
            for (int scan = 0; scan < 6; ++scan) {
                // Its first Enter shows that it takes them.
                port.stallAfterEnter = scan == 0 ? 0 : slow.stallChances;
                port.busyAfterEnter = scan == 0 ? 0 : slow.busyMs * 1000;
                KeyInjector injector(port, false, &memory);
                ASSERT_EQ(injector.SendKeys(code).End, TKeyParseEnd::kpeEndOfString);
                std::string keys = code;
                for (size_t at; (at = keys.find("{ENTER}")) != std::string::npos;) keys.replace(at, 7, "\r");
                expected += InEditControl(keys);
            }
            port.busyUntil = 0;
            port.Take(port.queue.size() * 2 + 1000);
            EXPECT_EQ(port.typed, expected)
                << "stalls " << slow.stallChances << " chances, busy " << slow.busyMs << " ms: " << code;
        }
    }
}

// A till's code field on a slow machine: a single-line edit control that works 300 ms after each
// character it takes, Enter's included, selects its code when it takes an Enter and takes the
// next scan's first character in its place. Five scans typed as Velorin types them (a new
// injector for each, what the text showed kept), most beginning with a capital: each code whole
// at its Enter, none taken with Shift down. Once the second scan's first character has shown
// that the first Enter kept the length, the field's selection shows each Enter taken: a scan
// costs little more than the field's own time for its characters, instead of four of its steps
// more.
TEST(KeyInjectorTargets, ScansIntoASlowFieldThatSelectsItsCodeOnEnterComeOutWholeAtItsPace) {
    const std::string scans[] = {"Ab3Cd5E7\r", "Fg9Hj2K4\r", "lM6nP8q1\r", "RS3TU5V7\r", "wX9yZ2a4{ENTER}"};
    constexpr std::uint64_t kOwnTime = 9 * 300000;  // its nine characters
    for (const bool hold : {false, true}) {
        RecordingPort port;
        port.holdsText = true;
        port.singleLine = true;
        port.busyAfterCharacter = 300000;
        port.pausesTakeAll = false;
        TextWatchMemory memory;
        std::vector<std::string> codes;
        for (int scan = 0; scan < 5; ++scan) {
            const std::uint64_t start = port.clock;
            KeyInjector injector(port, hold, &memory);
            ASSERT_EQ(injector.SendKeys(scans[scan]).End, TKeyParseEnd::kpeEndOfString);
            codes.push_back(scans[scan].substr(0, 8));
            if (scan > 0) {
                EXPECT_LE(port.clock - start, kOwnTime * 115 / 100) << "scan " << scan << (hold ? ", held" : "");
            }
        }
        for (int chance = 0; chance < 100 && !port.queue.empty(); ++chance) {
            port.busyUntil = 0;
            port.Take(1);
        }
        EXPECT_EQ(port.entered, codes) << (hold ? "held" : "");
    }
}

// Into an edit control, whatever its length says: counted in its own units (bytes, or UTF-16 where
// a double-byte character is one), answered twice as long as the text, a few chances late, or now
// and then longer than it can be. A length that cannot be true ends no wait: the pauses take over.
TEST(KeyInjectorTargets, EveryTextComesOutRightWhateverItsLengthSays) {
    const std::string run(80, 'a'), otherRun(80, 'c');
    const struct {
        const char* name;
        std::string keys;
    } texts[] = {
        {"ASCII", "abc def 0123456789 xyz" + run},
        {"capitals", "xY" + run + "B" + otherRun + "D" + "eFgH"},
        {"Shift-JIS", "\x82\xA0\x82\xA2" "aB\x88\x9F\x82\xA4" "c\x82\xA0" "D\x82\xA2\x82\xA4" "e"},
        {"half-width katakana", "\xB1\xB2\xB3" "a\xB6" "Z\xDE" "b\xB1" "C"},
        {"CR-LF", "ab\rCD\r\xB1\r\x82\xA0" "E\rf{ENTER}G\r"},
    };
    const struct {
        LengthAnswer answer;
        const char* name;
    } answers[] = {{LengthAnswer::exact, "exact"},
                   {LengthAnswer::doubled, "doubled"},
                   {LengthAnswer::lagging, "lagging"},
                   {LengthAnswer::overshooting, "overshooting"}};
    for (const auto& answer : answers) {
        for (int kind = 0; kind < 16; ++kind) {  // every mix of the four below
            const TTextUnit unit = kind & 1 ? TTextUnit::tuUtf16 : TTextUnit::tuByte;
            const bool nothingSelected = kind & 2;  // the control says so, or cannot tell
            const bool hold = kind & 4;
            const bool busy = kind & 8;  // it answers looks without taking a message meanwhile
            for (const auto& text : texts) {
                RecordingPort port;
                port.holdsText = true;
                port.answer = answer.answer;
                port.unit = unit;
                port.nothingSelected = nothingSelected;
                port.takesPerChance = busy ? 0 : 1;
                KeyInjector injector(port, hold);
                std::string expected;
                for (int again = 0; again < 2; ++again) {  // a string, and one more after it
                    ASSERT_EQ(injector.SendKeys(text.keys).End, TKeyParseEnd::kpeEndOfString);
                    std::string keys = text.keys;
                    for (size_t at; (at = keys.find("{ENTER}")) != std::string::npos;) keys.replace(at, 7, "\r");
                    expected += InEditControl(keys);
                }
                const std::string where = answer.name + std::string(unit == TTextUnit::tuByte ? ", bytes" : ", UTF-16") +
                                          (nothingSelected ? ", nothing selected" : "") +
                                          (hold ? ", held modifiers" : "") + (busy ? ", busy" : "") + ": " + text.name;
                EXPECT_EQ(port.typed, expected) << where;  // nothing missing either
                EXPECT_EQ(port.state[kVkShift], 0) << where;
                // A length that is true, however late, is followed to the end: no pause but those
                // after a line end, whose effect the text does not count.
                const bool trueLength = answer.answer == LengthAnswer::exact || answer.answer == LengthAnswer::lagging;
                if (trueLength && !busy && text.keys.find('\r') == std::string::npos) {
                    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "pause"), 0) << where;
                }
            }
        }
    }
}

// The wait for the text leaves the target alone a while between two looks, whatever the text
// does: one that takes every character, one that refuses them, one that overstates.
TEST(KeyInjectorTargets, TheTextIsNeverLookedAtTwiceWithoutADozeBetween) {
    for (const LengthAnswer answer : {LengthAnswer::exact, LengthAnswer::doubled}) {
        for (const bool frozen : {false, true}) {
            RecordingPort port;
            port.holdsText = true;
            port.textFrozen = frozen;
            port.answer = answer;
            KeyInjector injector(port);
            ASSERT_EQ(injector.SendKeys("abcDef\x82\xA0" "g{ENTER}hIj").End, TKeyParseEnd::kpeEndOfString);
            int looksInARow = 0;
            int mostInARow = 0;
            for (const std::string& line : port.log) {
                if (line.starts_with("text?")) {
                    mostInARow = std::max(mostInARow, ++looksInARow);
                } else if (line == "doze" || line.starts_with("WM_")) {
                    looksInARow = 0;  // a while left alone, or a new wait
                }
            }
            EXPECT_EQ(mostInARow, 1) << (frozen ? "refusing" : "taking")
                                     << (answer == LengthAnswer::doubled ? ", doubled" : "");
        }
    }
}

// Held modifiers: the same messages as ever, but Shift stays held from one capital to the next and
// the text is not waited for between them; it is let go before a plain key and at the end.
TEST(KeyInjectorTargets, HeldModifiersPostTheSameMessagesAndWaitOnlyWhereTheyChange) {
    std::vector<std::string> posts[2];
    for (const bool hold : {false, true}) {
        RecordingPort port;
        port.holdsText = true;
        port.nothingSelected = true;
        KeyInjector injector(port, hold);
        ASSERT_EQ(injector.SendKeys("ABCd^v").End, TKeyParseEnd::kpeEndOfString);
        EXPECT_EQ(port.typed, "ABCdv");
        EXPECT_EQ(port.state[kVkShift], 0);
        EXPECT_EQ(port.state[kVkControl], 0);
        for (const std::string& post : port.Posts()) posts[hold].push_back(post.substr(0, post.find(" shift=")));
        if (!hold) continue;
        const auto at = [&](const std::string& prefix) {
            return std::find_if(port.log.begin(), port.log.end(), [&](const std::string& l) { return l.starts_with(prefix); });
        };
        EXPECT_EQ(std::count_if(at("WM_KEYDOWN 41"), at("WM_KEYDOWN 43"), [](const std::string& l) { return l.starts_with("text?"); }), 0);
        EXPECT_TRUE(std::all_of(at("WM_KEYDOWN 41"), at("WM_KEYUP 43"), [](const std::string& l) {
            return !l.starts_with("WM_") || l.ends_with("shift=81 ctrl=0");
        })) << "Shift held from A to C";
        EXPECT_NE(at("WM_KEYDOWN 44")->find("shift=0"), std::string::npos) << "and let go before d";
        // Attached once for the keys (under Wine each attachment takes the keyboard state back).
        EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "attach 7->9 on"), 1);
    }
    EXPECT_EQ(posts[0], posts[1]);
}

// The program's own messages (a box, a port's open that waits seconds, the person's typing into
// the target) are handled between keys, never while the target's thread sees a Shift or Control
// of ours held: held or not from key to key, into a window or an edit control.
TEST(KeyInjectorTargets, NothingOfOurOwnRunsWhileAShiftOrControlOfOursIsHeld) {
    for (const bool hold : {false, true}) {
        for (const bool edit : {false, true}) {
            RecordingPort port;
            port.holdsText = edit;
            port.nothingSelected = true;
            KeyInjector injector(port, hold);
            ASSERT_EQ(injector.SendKeys("aBC^c+(xy)z{TAB 2}+{TAB 2}d").End, TKeyParseEnd::kpeEndOfString);
            const std::string where = std::string(hold ? "held" : "let go") + (edit ? ", edit control" : ", window");
            bool held = false;
            int handled = 0;
            for (const std::string& step : port.ownWork) {
                if (step == "process") {
                    EXPECT_FALSE(held) << where;
                    ++handled;
                }
                if (step == "held") held = true;
                if (step == "free") held = false;
            }
            EXPECT_FALSE(held) << where << ": still held after the string";
            EXPECT_GT(handled, 5) << where << ": messages are still handled between keys";
            EXPECT_EQ(port.state[kVkShift], 0) << where;
        }
    }
}

// Into an edit control neither the pauses nor the round trips are a promise: a busy target may
// take the Enter that ends one scan after the next scan has begun. Its effect on the text is
// waited for, so that it does not stand in for the next character.
TEST_F(KeyInjectorTest, IntoAnEditControlAKeyTheTextDoesNotCountIsWaitedForByItsEffect) {
    port.holdsText = true;
    port.pausesTakeAll = false;
    port.roundTripsTake = false;
    for (const char* keys : {"Ab{ENTER}", "cD{ENTER}", "{ENTER}eF", "{TAB}", "gH{LEFT}iJ", "^v", "kL"}) {
        ASSERT_EQ(injector.SendKeys(keys).End, TKeyParseEnd::kpeEndOfString) << keys;
    }
    port.Take(port.queue.size() * 2);
    EXPECT_EQ(port.typed, InEditControl("Ab\rcD\r\reF\tgHiJvkL"));

    // Keys that change nothing cost the wait for their effect only up to a limit a string: a
    // block of random bytes holds hundreds of them.
    port.log.clear();
    ASSERT_EQ(injector.SendKeys("x{LEFT 200}y").End, TKeyParseEnd::kpeEndOfString);
    EXPECT_LT(std::count_if(port.log.begin(), port.log.end(), [](const std::string& l) { return l.starts_with("text?"); }),
              1000);
    port.Take(port.queue.size() * 2);
    EXPECT_EQ(port.typed, InEditControl("Ab\rcD\r\reF\tgHiJvkLxy"));
}

// Into an edit control the text is the sign that replaces the pauses. Plain keys go out one
// after the other, the first after a fresh look at the text alone (it may replace a
// selection); a capital is waited for while its Shift is held. A text that stops following the
// characters brings the pauses back after a bounded wait.
TEST_F(KeyInjectorTest, IntoAnEditControlItsTextTakesThePlaceOfThePauses) {
    port.holdsText = true;
    FindTarget();
    ASSERT_EQ(injector.SendKeys("abcD\x82\xA0").End, TKeyParseEnd::kpeEndOfString);
    EXPECT_EQ(port.typed, "abcD\x82\xA0");
    const auto count = [&](const std::string& line) { return std::count(port.log.begin(), port.log.end(), line); };
    EXPECT_EQ(count("pause"), 0);
    const auto at = [&](const std::string& prefix) {
        return std::find_if(port.log.begin(), port.log.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    };
    const auto looksBetween = [&](const std::string& from, const std::string& to) {
        return std::count_if(at(from), at(to), [](const std::string& l) { return l.starts_with("text?"); });
    };
    EXPECT_GT(looksBetween("WM_KEYDOWN 41", "WM_KEYDOWN 42"), 0) << "the first character alone";
    EXPECT_EQ(looksBetween("WM_KEYDOWN 42", "WM_KEYDOWN 43"), 0) << "b and c one after the other";
    EXPECT_GT(looksBetween("WM_KEYDOWN 43", "WM_KEYDOWN 10"), 0) << "c in before Shift goes down";
    EXPECT_GT(looksBetween("WM_KEYDOWN 44", "WM_KEYUP 10"), 0) << "D in before Shift goes up";
    EXPECT_EQ(port.state[kVkShift], 0);

    // When the control says nothing is selected, the first character needs no wait of its own.
    port.nothingSelected = true;
    port.log.clear();
    injector.SendKeys("ab");
    EXPECT_EQ(looksBetween("WM_KEYDOWN 41", "WM_KEYDOWN 42"), 0);
    EXPECT_EQ(port.typed, "abcD\x82\xA0" "ab");

    port.nothingSelected = false;
    port.textFrozen = true;
    port.log.clear();
    injector.SendKeys("ab");
    EXPECT_EQ(count("pause"), 4);            // once the wait for "a" gives up, and at the end
    EXPECT_LE(count("text? shift=0"), 600);  // the wait for "a" ends, "b" is not watched
    EXPECT_EQ(port.Posts().size(), 4u);

    // A text that keeps changing without ever holding the characters is not followed for ever.
    port.textWanders = true;
    port.nothingSelected = true;
    port.log.clear();
    injector.SendKeys("ab");
    EXPECT_EQ(count("pause"), 2);
    EXPECT_LE(count("text? shift=0"), 6000);
}

TEST_F(KeyInjectorTest, SendKeysTypesIntoTheFocusOfTheForegroundAndDetachesAtTheEnd) {
    // A half-width katakana alone, then a double-byte character as its pair.
    const TKeyParseResult result = injector.SendKeys("A\xB1\x82\xA0{TAB 0}");
    EXPECT_EQ(result.End, TKeyParseEnd::kpeEndOfString);
    ASSERT_GE(port.log.size(), 4u);
    EXPECT_EQ(port.log[0], "activate 510");
    EXPECT_EQ(port.log.back(), "attach 7->9 off");
    EXPECT_EQ(port.Posts(), (std::vector<std::string>{
                                "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0",
                                "WM_KEYDOWN 41 1 to 510 shift=81 ctrl=0",
                                "WM_KEYUP 41 C0000001 to 510 shift=81 ctrl=0",
                                "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0",
                                "WM_CHAR B1 1 to 510 shift=0 ctrl=0",
                                "WM_CHAR 82 1 to 510 shift=0 ctrl=0",
                                "WM_CHAR A0 1 to 510 shift=0 ctrl=0",
                            }));
}

// A UTF-8 string's characters go to a Unicode window as its UTF-16 units, a surrogate pair beyond
// the BMP; to an ANSI window as their code page 932 bytes, and a string with a character it
// cannot take is not typed at all (it would show "?").
TEST(KeyInjectorUnicode, CharactersGoAsTheTargetTakesThemOrTheStringIsNotTyped) {
    const std::string keys = "\xE5\x90\x8D{TAB}\xF0\xA0\xAE\xB7";  // 名{TAB}𠮷
    {
        RecordingPort port;
        KeyInjector injector(port);
        injector.SendKeys(keys, TKeyTextEncoding::keUtf8);
        EXPECT_EQ(injector.Failure(), TTypingFailure::tfNone);
        EXPECT_EQ(port.Posts(), (std::vector<std::string>{
                                    "WM_CHAR(W) 540D 1 to 510 shift=0 ctrl=0",
                                    "WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0",
                                    "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0",
                                    "WM_CHAR(W) D842 1 to 510 shift=0 ctrl=0",
                                    "WM_CHAR(W) DFB7 1 to 510 shift=0 ctrl=0",
                                }));
    }
    {
        RecordingPort port;
        port.unicodeWindow = false;
        port.ansi = {{U'\u540D', "\x96\xBC"}, {U'\u3042', "\x82\xA0"}};
        KeyInjector injector(port);
        injector.SendKeys("\xE5\x90\x8D\xE3\x81\x82", TKeyTextEncoding::keUtf8);  // 名あ
        EXPECT_EQ(injector.Failure(), TTypingFailure::tfNone);
        EXPECT_EQ(port.typed, "\x96\xBC\x82\xA0");
        injector.SendKeys(keys, TKeyTextEncoding::keUtf8);
        EXPECT_EQ(injector.Failure(), TTypingFailure::tfCharacterNotTaken);
        EXPECT_EQ(port.Posts().size(), 4u) << "nothing more posted";
    }
    // Into a Unicode edit control the text counts the units, and everything comes out in order.
    for (const LengthAnswer answer : {LengthAnswer::exact, LengthAnswer::lagging}) {
        RecordingPort port;
        port.holdsText = true;
        port.unit = TTextUnit::tuUtf16;
        port.answer = answer;
        port.pausesTakeAll = false;
        KeyInjector injector(port);
        injector.SendKeys("\xED\x95\x9C" "A\xF0\x9F\x98\x80" "b\xEA\xB8\x80", TKeyTextEncoding::keUtf8);
        EXPECT_EQ(port.units, u"\uD55C\U0001F600\uAE00");
        EXPECT_EQ(port.typed, "UAUUbU");
        EXPECT_TRUE(port.queue.empty());
    }
}

// Whatever end the parse comes to, everything typed is in before the string counts as typed
// (and before an unclosed brace's box), and the attachment is undone before the box.
// A form moves the focus when it takes a Tab or an Enter: the keys after it go to the field that
// then has the focus, whenever the target takes them; a focus that left the window stops the
// string, unless no key was left to type.
TEST(KeyInjectorFocus, KeysAfterAKeyThatMovedTheFocusGoWhereItWent) {
    constexpr WindowHandle kSecond = 0x520;
    constexpr WindowHandle kThird = 0x530;
    constexpr WindowHandle kElsewhere = 0x710;
    struct Case {
        const char* keys;
        std::vector<std::pair<std::uintptr_t, WindowHandle>> moves;
        std::vector<WindowHandle> controls;  // where each character went, in order
        TTypingFailure failure;
    };
    const Case cases[] = {
        {"ab{TAB}cd", {{0x09, kSecond}}, {kTargetFocus, kTargetFocus, kSecond, kSecond}, TTypingFailure::tfNone},
        {"a\tb\rc", {{0x09, kSecond}, {0x0D, kThird}}, {kTargetFocus, kSecond, kThird}, TTypingFailure::tfNone},
        {"{TAB 2}x", {{0x09, kSecond}, {0x09, kThird}}, {kThird}, TTypingFailure::tfNone},
        {"+{TAB}y", {{0x09, kSecond}}, {kSecond}, TTypingFailure::tfNone},
        {"a{TAB}b", {{0x09, kElsewhere}}, {kTargetFocus}, TTypingFailure::tfTargetChanged},
        {"a{TAB}b", {{0x09, 0}}, {kTargetFocus}, TTypingFailure::tfTargetChanged},
        // A control that closes on the last key (a rename box on Enter) fails nothing.
        {"ab{ENTER}", {{0x0D, 0}}, {kTargetFocus, kTargetFocus}, TTypingFailure::tfNone},
    };
    for (const bool slow : {false, true}) {
        for (const Case& c : cases) {
            RecordingPort port;
            port.otherWindow = kElsewhere;
            port.focusMoves = {c.moves.begin(), c.moves.end()};
            port.pausesTakeAll = !slow;  // slow: the form takes a key only now and then
            KeyInjector injector(port);
            injector.SendKeys(c.keys);
            std::vector<WindowHandle> controls;
            for (const std::string& post : port.Posts()) {
                if (!post.starts_with("WM_KEYDOWN") || post.find(" 9 ") != std::string::npos ||
                    post.find(" D ") != std::string::npos || post.find(" 10 ") != std::string::npos) {
                    continue;
                }
                controls.push_back(std::stoul(post.substr(post.find(" to ") + 4), nullptr, 16));
            }
            EXPECT_EQ(controls, c.controls) << c.keys << (slow ? ", slow" : "");
            EXPECT_EQ(injector.Failure(), c.failure) << c.keys << (slow ? ", slow" : "");
            if (port.targetFocus && c.failure == TTypingFailure::tfNone) {
                EXPECT_EQ(injector.Controls().back(), port.targetFocus) << c.keys;
            }
        }
    }
}

// The keys and Shift of a character are the target's layout's (the port asks the target thread's):
// "@ [ ] : ; ^ _" sit on other keys of a Japanese keyboard than of a US one.
TEST(KeyInjectorLayouts, TheTargetsLayoutGivesEachCharactersKeyAndShift) {
    struct Case {
        std::int16_t (*layout)(std::uint8_t);
        const char* name;
        std::vector<std::string> keys;  // the key-down of each character, with its Shift when it has one
    };
    const Case cases[] = {
        {testing::UsLayoutScan, "US", {"10+32", "DB", "DD", "10+BA", "BA", "10+36", "10+BD"}},
        {testing::JapaneseLayoutScan, "Japanese", {"C0", "DB", "DD", "BA", "BB", "DE", "10+E2"}},
    };
    for (const Case& c : cases) {
        RecordingPort port;
        port.layout = c.layout;
        KeyInjector injector(port);
        injector.SendKeys("{@}{[}{]}{:}{;}{^}{_}");
        std::vector<std::string> keys;
        std::string shift;
        for (const std::string& post : port.Posts()) {
            if (!post.starts_with("WM_KEYDOWN ")) continue;
            const std::string key = post.substr(11, post.find(' ', 11) - 11);
            if (key == "10") {
                shift = "10+";
                continue;
            }
            keys.push_back(shift + key);
            shift.clear();
        }
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST_F(KeyInjectorTest, EveryEndOfTheParseUndoesTheAttachment) {
    struct Case {
        std::string keys;
        TKeyParseEnd end;
        bool errorBox;
        std::string typed;
    };
    const Case cases[] = {
        {"", TKeyParseEnd::kpeEndOfString, false, ""},
        {"a{b", TKeyParseEnd::kpeUnclosedBrace, true, "a"},
        {"a{TAB x}b", TKeyParseEnd::kpeBadCount, false, "a"},
        {"a{TAB 1001}b", TKeyParseEnd::kpeCountTooLarge, false, "a"},
    };
    for (const Case& c : cases) {
        RecordingPort target;
        target.takesPerChance = 0;  // it takes its messages in the pauses only
        KeyInjector typing(target);
        const TKeyParseResult result = typing.SendKeys(c.keys);
        EXPECT_EQ(result.End, c.end) << c.keys;
        EXPECT_EQ(target.typed, c.typed) << c.keys;
        EXPECT_TRUE(target.queue.empty()) << c.keys;
        EXPECT_EQ(std::count(target.log.begin(), target.log.end(), "error box"), c.errorBox ? 1 : 0) << c.keys;
        if (c.errorBox) {
            EXPECT_EQ(target.typedAtErrorBox, c.typed) << c.keys;
        }
        // The box comes once the input is our own again.
        ASSERT_GE(target.log.size(), 2u) << c.keys;
        const auto detach = c.errorBox ? target.log.end() - 2 : target.log.end() - 1;
        EXPECT_EQ(*detach, "attach 7->9 off") << c.keys;
    }
}

// A target that closes, or runs with higher rights, refuses posted messages: the string stops
// there, the keys it has down get their key-ups (as far as it takes them), Shift and Control go
// back to 0 in the keyboard state, and the failure is reported once, instead of any error of the
// parse. The next string is typed as usual.
TEST(KeyInjectorRefusal, ARefusedPostStopsTheStringLetsGoOfItsKeysAndIsReported) {
    const std::vector<std::string> all{
        "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0",           "WM_KEYDOWN 41 1 to 510 shift=81 ctrl=0",
        "WM_KEYUP 41 C0000001 to 510 shift=81 ctrl=0",     "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0",
        "WM_KEYDOWN 42 1 to 510 shift=0 ctrl=0",           "WM_KEYUP 42 C0000001 to 510 shift=0 ctrl=0",
        "WM_CHAR 82 1 to 510 shift=0 ctrl=0",              "WM_CHAR A0 1 to 510 shift=0 ctrl=0",
    };
    const auto refused = [&](size_t i) { return "refused " + all[i]; };
    const auto upTo = [&](size_t end) { return std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end)); };
    const auto with = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    struct Case {
        const char* where;
        int postsBefore;  // taken before the target refuses everything
        std::vector<std::string> posts;
    };
    const Case cases[] = {
        {"the first key's Shift", 0, {refused(0)}},
        // A refused: its key-up is not tried, Shift's is.
        {"a middle key", 1, with(upTo(1), {refused(1), "refused WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0"})},
        {"a middle key's key-up", 5, with(upTo(5), {refused(5)})},
        {"the last character", 7, with(upTo(7), {refused(7)})},
    };
    for (const bool hold : {false, true}) {
        for (const Case& c : cases) {
            RecordingPort port;
            KeyInjector injector(port, hold);
            port.postsUntilRefused = c.postsBefore;
            const std::string where = std::string(c.where) + (hold ? ", held modifiers" : "");
            // The unclosed brace at the end would show its box, had the string not stopped.
            EXPECT_EQ(injector.SendKeys("+ab\x82\xA0{").End, TKeyParseEnd::kpeEndOfString) << where;
            EXPECT_EQ(port.PostsTried(), c.posts) << where;
            EXPECT_EQ(injector.Failure(), TTypingFailure::tfPostRefused) << where;
            EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "error box"), 0) << where;
            EXPECT_EQ(port.state[kVkShift], 0) << where;
            EXPECT_EQ(port.state[kVkControl], 0) << where;
            EXPECT_EQ(port.log.back(), "attach 7->9 off") << where;

            port.log.clear();
            port.postsUntilRefused = -1;
            EXPECT_EQ(injector.SendKeys("+ab\x82\xA0").End, TKeyParseEnd::kpeEndOfString) << where;
            EXPECT_EQ(port.Posts(), all) << where;
            EXPECT_EQ(injector.Failure(), TTypingFailure::tfNone) << where;
        }
    }
}

TEST_F(KeyInjectorTest, TypingStopsAtTheNextKeyOnceTheProgramEnds) {
    struct Case {
        std::string keys;
        int processCalls;  // handled before the exit command
        std::vector<std::string> posts;
    };
    const Case cases[] = {
        // The exit comes right after "B" (nothing of ours runs while its Shift is held): nothing after.
        {"aBcd{x", 4, {"WM_KEYDOWN 41 1 to 510 shift=0 ctrl=0", "WM_KEYUP 41 C0000001 to 510 shift=0 ctrl=0",
                       "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0", "WM_KEYDOWN 42 1 to 510 shift=81 ctrl=0",
                       "WM_KEYUP 42 C0000001 to 510 shift=81 ctrl=0", "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0"}},
        // A huge count ends too, and so do the character pairs.
        {"{TAB 1000}\x82\xA0", 6, {"WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0", "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0",
                                          "WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0", "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0",
                                          "WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0", "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0"}},
        {"\x82\xA0\x82\xA1{TAB x}", 1, {"WM_CHAR 82 1 to 510 shift=0 ctrl=0"}},
    };
    for (const Case& c : cases) {
        port.log.clear();
        port.processCallsUntilCancel = c.processCalls;
        const TKeyParseResult result = injector.SendKeys(c.keys);
        EXPECT_EQ(port.Posts(), c.posts) << c.keys;
        // No error box, no conversion error, and the attachment is still undone.
        EXPECT_EQ(result.End, TKeyParseEnd::kpeEndOfString) << c.keys;
        EXPECT_EQ(port.log.back(), "attach 7->9 off") << c.keys;
        EXPECT_EQ(port.state[kVkShift], 0) << c.keys;
    }
}

}  // namespace
}  // namespace velorin
