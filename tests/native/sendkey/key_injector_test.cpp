#include "velorin/sendkey/key_injector.h"

#include "us_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

namespace velorin {
namespace {

constexpr std::uint32_t kOwnThread = 7;
constexpr std::uint32_t kTargetThread = 9;
constexpr WindowHandle kForeground = 0x500;
constexpr WindowHandle kTargetFocus = 0x510;
constexpr WindowHandle kOwnFocus = 0x610;

// Records every call as one line. A post also records the Shift and Control bytes of the
// keyboard state at that moment, as a target reading the state with the message would see it.
class RecordingPort final : public KeyInputPort {
public:
    std::vector<std::string> log;
    KeyboardState state{};
    std::uint32_t foregroundThread = kTargetThread;
    std::uint32_t attachedTo = 0;  // the thread our input is shared with, 0 if none
    int processCallsUntilCancel = -1;  // the program starts ending after this many, -1 never
    bool logRoundTrips = false;
    int roundTripsUntilHung = -1;  // the target stops answering after this many, -1 never
    // An edit control as target: a character it was sent shows in its text at its third look.
    bool holdsText = false;
    bool textFrozen = false;  // ... or never
    std::int64_t textLength = 0;
    int charactersOnTheirWay = 0;
    int looksUntilIn = 0;
    std::uint64_t clock = 0;

    std::uint32_t CurrentThreadId() override { return kOwnThread; }
    WindowHandle ForegroundWindow() override { return kForeground; }
    std::uint32_t WindowThreadId(WindowHandle) override { return foregroundThread; }
    void AttachThreadInput(std::uint32_t from, std::uint32_t to, bool attach) override {
        Add("attach " + std::to_string(from) + "->" + std::to_string(to) + (attach ? " on" : " off"));
        attachedTo = (attach && from != to) ? (from == kOwnThread ? to : from) : 0;
    }
    WindowHandle Focus() override { return attachedTo == kTargetThread ? kTargetFocus : kOwnFocus; }
    void SetActiveWindow(WindowHandle window) override { Add("activate " + Hex(window)); }
    void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) override {
        Add(MessageName(message) + " " + Hex(wParam) + " " + Hex(lParam) + " to " + Hex(window) + " shift=" +
            Hex(state[kVkShift]) + " ctrl=" + Hex(state[kVkControl]));
        const bool leadByte = wParam >= 0x81 && wParam <= 0x9F;  // waits for its second byte
        if ((message == kWmChar && !leadByte) || (message == kWmKeyUp && wParam != kVkShift && wParam != kVkControl)) {
            ++charactersOnTheirWay;
            looksUntilIn = 3;
        }
    }
    bool TextLength(WindowHandle, std::int64_t& length) override {
        if (!holdsText) return false;
        Add("text? shift=" + Hex(state[kVkShift]));
        if (charactersOnTheirWay && !textFrozen && --looksUntilIn == 0) {
            textLength += charactersOnTheirWay;
            charactersOnTheirWay = 0;
        }
        length = textLength;
        return true;
    }
    std::uint64_t Microseconds() override { return clock += 1000; }
    void GetKeyboardState(KeyboardState& out) override { out = state; }
    void SetKeyboardState(const KeyboardState& in) override { state = in; }
    void ProcessMessages() override {
        Add("process");
        if (processCallsUntilCancel > 0) --processCallsUntilCancel;
    }
    bool Cancelled() override { return processCallsUntilCancel == 0; }
    void KeyPause() override { Add("pause"); }
    std::int16_t ScanCharacter(std::uint8_t c) override { return testing::UsLayoutScan(c); }
    void ShowUnclosedBraceError() override { Add("error box"); }
    bool RoundTrip(WindowHandle window) override {
        if (logRoundTrips) Add("round trip to " + Hex(window) + " shift=" + Hex(state[kVkShift]));
        if (roundTripsUntilHung == 0) return false;
        if (roundTripsUntilHung > 0) --roundTripsUntilHung;
        return true;
    }

    // The lines that are posts, without the rest.
    std::vector<std::string> Posts() const {
        std::vector<std::string> posts;
        for (const std::string& line : log) {
            if (line.starts_with("WM_")) posts.push_back(line);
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
        case kWmSysKeyDown: return "WM_SYSKEYDOWN";
        default: return "WM_" + Hex(message);
        }
    }
};

class KeyInjectorTest : public ::testing::Test {
protected:
    RecordingPort port;
    KeyInjector injector{port};

    void FindTarget() {
        ASSERT_EQ(injector.FindFocusWindow(), kTargetFocus);
        port.log.clear();
    }
};

TEST_F(KeyInjectorTest, FindFocusWindowAttachesOnlyToLookAtAnotherThreadsFocus) {
    EXPECT_EQ(injector.FindFocusWindow(), kTargetFocus);
    EXPECT_EQ(port.log, (std::vector<std::string>{"attach 7->9 on", "attach 7->9 off"}));
    EXPECT_EQ(injector.OwnThreadId(), kOwnThread);
    EXPECT_EQ(injector.ForegroundThreadId(), kTargetThread);

    // Our own window in front: its focus, no attachment.
    port.log.clear();
    port.foregroundThread = kOwnThread;
    EXPECT_EQ(injector.FindFocusWindow(), kOwnFocus);
    EXPECT_TRUE(port.log.empty());
}

TEST_F(KeyInjectorTest, ShiftAndCtrlWrapTheKeyAndAreHeldInTheKeyboardState) {
    FindTarget();
    port.state[0x41] = 0x01;  // other bytes are left alone
    injector.PostKey(kTargetFocus, 0x41, 1, true, true, false);
    EXPECT_EQ(port.log, (std::vector<std::string>{
                            "attach 7->9 on",
                            "process",
                            "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0",
                            "WM_KEYDOWN 11 1 to 510 shift=0 ctrl=0",
                            "WM_KEYDOWN 41 1 to 510 shift=81 ctrl=81",
                            "process",
                            "pause",
                            "WM_KEYUP 41 C0000001 to 510 shift=81 ctrl=81",
                            "pause",
                            "WM_KEYUP 11 C0000001 to 510 shift=81 ctrl=81",
                            "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=81",
                        }));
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
    EXPECT_EQ(port.log, (std::vector<std::string>{
                            "attach 7->9 on",
                            "process",
                            "WM_SYSKEYDOWN 46 20000001 to 510 shift=0 ctrl=0",
                            "attach 7->9 on",
                            "process",
                            "WM_SYSKEYDOWN 46 20000001 to 510 shift=0 ctrl=0",
                        }));
}

TEST_F(KeyInjectorTest, CountRepeatsTheWholeSequenceAndNothingBelowOne) {
    FindTarget();
    for (int count : {0, -5}) {
        injector.PostKey(kTargetFocus, 9, count, true, false, false);
        EXPECT_TRUE(port.log.empty()) << "count " << count;
    }
    injector.PostKey(kTargetFocus, 9, 3, false, false, false);
    const std::vector<std::string> once{
        "attach 7->9 on", "process", "WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0", "process", "pause",
        "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0", "pause",
    };
    std::vector<std::string> thrice;
    for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(port.log, thrice);
}

TEST_F(KeyInjectorTest, PostCharPostsOneByteAndPausesTwice) {
    FindTarget();
    injector.PostChar(kTargetFocus, 0x82);
    injector.PostChar(kTargetFocus, 0x00);
    EXPECT_EQ(port.log, (std::vector<std::string>{
                            "WM_CHAR 82 1 to 510 shift=0 ctrl=0", "process", "pause", "pause",
                            "WM_CHAR 0 1 to 510 shift=0 ctrl=0", "process", "pause", "pause",
                        }));
}

// After each key, while its keyboard state still holds, the target gets one round trip per
// message posted since it last caught up, and two more; a target that stops answering gets no
// more for that key.
TEST_F(KeyInjectorTest, TheTargetCatchesUpWithEachKeyWhileItsShiftStillHolds) {
    port.logRoundTrips = true;
    FindTarget();
    injector.PostKey(kTargetFocus, 0x41, 1, true, false, false);
    injector.PostKey(kTargetFocus, 0x42, 1, false, false, false);
    std::vector<std::string> expected = {
        "process", "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0", "WM_KEYDOWN 41 1 to 510 shift=81 ctrl=0", "process",
        "pause", "WM_KEYUP 41 C0000001 to 510 shift=81 ctrl=0", "pause"};
    expected.insert(expected.end(), 5, "round trip to 510 shift=81");
    for (const char* line : {"WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0", "process",
                             "WM_KEYDOWN 42 1 to 510 shift=0 ctrl=0", "process", "pause",
                             "WM_KEYUP 42 C0000001 to 510 shift=0 ctrl=0", "pause"}) {
        expected.push_back(line);
    }
    expected.insert(expected.end(), 5, "round trip to 510 shift=0");  // the Shift key-up counts too
    std::vector<std::string> log;
    for (const std::string& line : port.log) {
        if (!line.starts_with("attach")) log.push_back(line);
    }
    EXPECT_EQ(log, expected);

    port.log.clear();
    port.roundTripsUntilHung = 1;
    injector.PostChar(kTargetFocus, 0x82);
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "round trip to 510 shift=0"), 2);
}

// Into an edit control the pauses give way to its text: Shift is held until the capital is in,
// and a Shift-JIS character goes out whole before the wait. A text that stops following the
// characters (a character the control refuses) brings the pauses back after a bounded wait.
TEST_F(KeyInjectorTest, AnEditControlsTextTakesThePlaceOfThePauses) {
    port.holdsText = true;
    FindTarget();
    ASSERT_EQ(injector.SendKeys("B\x82\xA0").End, TKeyParseEnd::kpeEndOfString);
    std::vector<std::string> log;
    for (const std::string& line : port.log) {
        if (line != "process" && !line.starts_with("attach") && !line.starts_with("activate")) log.push_back(line);
    }
    EXPECT_EQ(log, (std::vector<std::string>{
                       "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0",
                       "text? shift=81",
                       "WM_KEYDOWN 42 1 to 510 shift=81 ctrl=0",
                       "WM_KEYUP 42 C0000001 to 510 shift=81 ctrl=0",
                       "text? shift=81",
                       "text? shift=81",
                       "text? shift=81",
                       "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0",
                       "text? shift=0",
                       "WM_CHAR 82 1 to 510 shift=0 ctrl=0",
                       "WM_CHAR A0 1 to 510 shift=0 ctrl=0",
                       "text? shift=0",
                       "text? shift=0",
                       "text? shift=0",
                   }));
    EXPECT_EQ(port.textLength, 2);

    port.textFrozen = true;
    port.log.clear();
    injector.SendKeys("ab");
    const auto count = [&](const std::string& line) { return std::count(port.log.begin(), port.log.end(), line); };
    EXPECT_EQ(count("pause"), 4);            // both keys get their pauses
    EXPECT_LE(count("text? shift=0"), 600);  // the wait for "a" ends, "b" is not watched
    EXPECT_EQ(port.Posts().size(), 4u);
}

TEST_F(KeyInjectorTest, SendKeysTypesIntoTheFocusOfTheForegroundAndDetachesAtTheEnd) {
    // A half-width katakana alone, then a double-byte character as its pair.
    const TKeyParseResult result = injector.SendKeys("A\xB1\x82\xA0{TAB 0}");
    EXPECT_EQ(result.End, TKeyParseEnd::kpeEndOfString);
    ASSERT_GE(port.log.size(), 4u);
    EXPECT_EQ(port.log[2], "activate 510");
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

TEST_F(KeyInjectorTest, EveryEndOfTheParseUndoesTheAttachment) {
    struct Case {
        std::string keys;
        TKeyParseEnd end;
        std::vector<std::string> tail;  // the last lines of the log
    };
    const Case cases[] = {
        {"", TKeyParseEnd::kpeEndOfString, {"activate 510", "attach 7->9 off"}},
        {"a{b", TKeyParseEnd::kpeUnclosedBrace, {"pause", "error box", "attach 7->9 off"}},
        {"a{TAB x}b", TKeyParseEnd::kpeBadCount, {"pause", "attach 7->9 off"}},
    };
    for (const Case& c : cases) {
        port.log.clear();
        const TKeyParseResult result = injector.SendKeys(c.keys);
        EXPECT_EQ(result.End, c.end) << c.keys;
        ASSERT_GE(port.log.size(), c.tail.size()) << c.keys;
        EXPECT_EQ(std::vector<std::string>(port.log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), port.log.end()),
                  c.tail)
            << c.keys;
    }
}

TEST_F(KeyInjectorTest, TypingStopsAtTheNextKeyOnceTheProgramEnds) {
    struct Case {
        std::string keys;
        int processCalls;  // handled before the exit command
        std::vector<std::string> posts;
    };
    const Case cases[] = {
        // The exit comes while "B" is down: its key-up and Shift-up still go out, nothing after.
        {"aBcd{x", 4, {"WM_KEYDOWN 41 1 to 510 shift=0 ctrl=0", "WM_KEYUP 41 C0000001 to 510 shift=0 ctrl=0",
                       "WM_KEYDOWN 10 1 to 510 shift=0 ctrl=0", "WM_KEYDOWN 42 1 to 510 shift=81 ctrl=0",
                       "WM_KEYUP 42 C0000001 to 510 shift=81 ctrl=0", "WM_KEYUP 10 C0000001 to 510 shift=81 ctrl=0"}},
        // A huge count ends too, and so do the character pairs.
        {"{TAB 2147483647}\x82\xA0", 6, {"WM_KEYDOWN 9 1 to 510 shift=0 ctrl=0", "WM_KEYUP 9 C0000001 to 510 shift=0 ctrl=0",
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
