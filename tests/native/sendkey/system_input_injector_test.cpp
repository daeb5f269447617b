#include "velorin/sendkey/system_input_injector.h"

#include "velorin/sendkey/typing_method.h"

#include "us_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velorin {
namespace {

// The system as the injector sees it, recording every call as one line. Events are written
// "K+41" (virtual key 0x41 down), "K-41" (up), "U+3042" (Unicode unit down), "U-3042" (up).
class RecordingSystem : public KeyInputPort, public SystemInputPort {
public:
    std::vector<std::string> log;
    std::size_t eventsUntilRefused = std::numeric_limits<std::size_t>::max();
    int processCallsUntilCancel = -1;  // the program starts ending after this many, -1 never

    // SystemInputPort
    std::size_t SendInput(const TInputEvents& events) override {
        roundTripsSinceInput_ = 0;
        std::string line = "input";
        std::size_t inserted = 0;
        for (const TInputEvent& event : events) {
            if (eventsUntilRefused == 0) break;
            --eventsUntilRefused;
            line += " " + Text(event);
            ++inserted;
        }
        log.push_back(line);
        return inserted;
    }
    // Enough of code page 932 for the tests: ASCII, half-width katakana and three characters.
    std::u16string AnsiToUtf16(std::string_view bytes) override {
        std::u16string units;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[i]);
            if (byte < 0x80)
                units += static_cast<char16_t>(byte);
            else if (byte >= 0xA1 && byte <= 0xDF)
                units += static_cast<char16_t>(0xFF61 + byte - 0xA1);
            else if (bytes.substr(i, 2) == "\x82\xA0")
                units += u'あ', ++i;
            else if (bytes.substr(i, 2) == "\x93\xFA")
                units += u'日', ++i;
            else if (bytes.substr(i, 2) == "\x96\x7B")
                units += u'本', ++i;
            else
                units += u'・';
        }
        return units;
    }
    // What is in front: after `keysUntilTargetChanges` looks, `changedTarget`.
    TTypingTarget target{500, 0x510, 500};
    TTypingTarget changedTarget;
    int looksUntilTargetChanges = -1;
    TTypingTarget Target() override {
        if (looksUntilTargetChanges == 0) return changedTarget;
        if (looksUntilTargetChanges > 0) --looksUntilTargetChanges;
        return target;
    }

    // KeyInputPort: only what system input uses does anything.
    std::uint32_t CurrentThreadId() override { return 7; }
    WindowHandle ForegroundWindow() override { return 500; }
    std::uint32_t WindowThreadId(WindowHandle) override { return 9; }
    void AttachThreadInput(std::uint32_t, std::uint32_t, bool) override { log.push_back("attach"); }
    WindowHandle Focus() override { return 0x510; }
    WindowHandle ThreadFocus(std::uint32_t) override { return 0x510; }
    TTargetKind targetKind = TTargetKind::tkApplication;
    TTargetKind KindOfTarget(WindowHandle) override { return targetKind; }
    bool unicodeWindow = true;  // false: an ANSI window, which takes only 本 beyond ASCII
    bool TakesUnicode(WindowHandle) override { return unicodeWindow; }
    std::optional<std::string> AnsiOfCharacter(char32_t code) override {
        return code == U'本' ? std::optional<std::string>("\x96\x7B") : std::nullopt;
    }
    void SetActiveWindow(WindowHandle) override { log.push_back("activate"); }
    bool PostMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::uint32_t) override {
        log.push_back("post");
        return true;
    }
    void GetKeyboardState(KeyboardState&) override { log.push_back("get state"); }
    void SetKeyboardState(const KeyboardState&) override { log.push_back("set state"); }
    void ProcessMessages() override {
        log.push_back("process");
        if (processCallsUntilCancel > 0) --processCallsUntilCancel;
    }
    bool Cancelled() override { return processCallsUntilCancel == 0; }
    void KeyPause() override { log.push_back("pause"); }
    std::int16_t ScanCharacter(std::uint8_t c) override { return testing::UsLayoutScan(c); }
    void ShowUnclosedBraceError() override { log.push_back("error box"); }
    bool RoundTrip(WindowHandle window) override {
        log.push_back("round trip to " + std::to_string(window));
        if (++roundTripsSinceInput_ == focusMovesAfterRoundTrips) ++target.Focus;
        return true;
    }
    // Each key moves the focus to the next control once the target has answered this many round
    // trips after it; -1: the focus never moves.
    int focusMovesAfterRoundTrips = -1;

    // Every event that went in, in order, in one line.
    std::string Events() const {
        std::string events;
        for (const std::string& line : log) {
            if (!line.starts_with("input")) continue;
            events += line.substr(5);
        }
        return events.empty() ? events : events.substr(1);
    }

private:
    int roundTripsSinceInput_ = 0;
    static std::string Text(const TInputEvent& event) {
        const char* prefix = "K+";
        if (event.Kind == TInputEventKind::ieKeyUp) prefix = "K-";
        if (event.Kind == TInputEventKind::ieUnicodeDown) prefix = "U+";
        if (event.Kind == TInputEventKind::ieUnicodeUp) prefix = "U-";
        char text[16];
        std::snprintf(text, sizeof text, "%s%X", prefix, event.Code);
        return text;
    }
};

class SystemInputTest : public ::testing::Test {
protected:
    RecordingSystem system;
    SystemInputInjector injector{system, system};
};

TEST_F(SystemInputTest, CharactersGoAsUnicodeAndKeysAsVirtualKeysWithTheirModifiersAroundThem) {
    struct Case {
        const char* keys;
        const char* events;
    };
    const Case cases[] = {
        // Characters, whatever Shift the layout needs for them.
        {"aB1 z", "U+61 U-61 U+42 U-42 U+31 U-31 U+20 U-20 U+7A U-7A"},
        {"!{", "U+21 U-21"},  // "{" opens a brace: unclosed, see the errors
        // Double-byte and half-width characters from code page 932; a half-width character takes
        // the next byte with it, and both are typed.
        {"\x82\xA0\x93\xFA\x96\x7B", "U+3042 U-3042 U+65E5 U-65E5 U+672C U-672C"},
        {"\xB1"
         "A\xB2",
         "U+FF71 U-FF71 U+41 U-41 U+FF72 U-FF72"},
        // Escaped notation characters, as typed with the notation off, are characters too.
        {"{+}{{}{}}{~}", "U+2B U-2B U+7B U-7B U+7D U-7D U+7E U-7E"},
        // Named keys and line ends are keys; LF is the Enter key, as with posted messages.
        {"{TAB}{ENTER}\r\n\t", "K+9 K-9 K+D K-D K+D K-D K+D K-D K+9 K-9"},
        {"{F5}{DEL}~", "K+74 K-74 K+2E K-2E K+13 K-13"},
        // "+ ^ %" press and release their keys around the key, Alt included.
        {"+a", "K+10 K+41 K-41 K-10"},
        {"^%{DEL}", "K+11 K+12 K+2E K-2E K-12 K-11"},
        {"%f", "K+12 K+46 K-46 K-12"},
        {"+(aB)c", "K+10 K+41 K-41 K-10 K+10 K+42 K-42 K-10 K+10 K+43 K-43 K-10"},
        {"+{TAB}x", "K+10 K+9 K-9 K-10 U+78 U-78"},
        // Repeat counts repeat the whole press, modifiers included; nothing below one.
        {"{x 3}", "U+78 U-78 U+78 U-78 U+78 U-78"},
        {"^{v 2}", "K+11 K+56 K-56 K-11 K+11 K+56 K-56 K-11"},
        {"{TAB 0}{TAB -2}a", "U+61 U-61"},
    };
    for (const Case& c : cases) {
        system.log.clear();
        injector.SendKeys(c.keys);
        EXPECT_EQ(system.Events(), c.events) << "keys '" << c.keys << "'";
    }
}

// A UTF-8 string's characters go as their UTF-16 units, a surrogate pair beyond the BMP; into a
// window that takes no Unicode, a string with a character it cannot take types nothing.
TEST_F(SystemInputTest, AUtf8StringsCharactersGoAsUnicodeOrNotAtAll) {
    injector.SendKeys("\xE6\x9C\xAC{TAB}\xF0\x9F\x98\x80", nullptr, TKeyTextEncoding::keUtf8);  // 本{TAB}😀
    EXPECT_EQ(system.Events(), "U+672C U-672C K+9 K-9 U+D83D U-D83D U+DE00 U-DE00");
    system.log.clear();
    system.unicodeWindow = false;
    injector.SendKeys("\xE6\x9C\xAC", nullptr, TKeyTextEncoding::keUtf8);
    EXPECT_EQ(injector.Failure(), TTypingFailure::tfNone);
    EXPECT_EQ(system.Events(), "U+672C U-672C") << "the system gives an ANSI window its code page 932 bytes";
    system.log.clear();
    injector.SendKeys("\xE6\x9C\xAC\xED\x95\x9C", nullptr, TKeyTextEncoding::keUtf8);  // 本한
    EXPECT_EQ(injector.Failure(), TTypingFailure::tfCharacterNotTaken);
    EXPECT_EQ(system.Events(), "");
}

// Where the key reaches the target late (the system's input thread, a starved machine), round
// trips go on until the focus is seen to move; a key that moves nothing gets the most of them.
TEST_F(SystemInputTest, AKeyThatMayMoveTheFocusIsWaitedForUntilTheFocusMovesOrTheMostRoundTrips) {
    const auto roundTrips = [&] {
        return std::count(system.log.begin(), system.log.end(), std::string("round trip to 500"));
    };
    system.focusMovesAfterRoundTrips = 6;
    injector.SendKeys("{TAB}");
    EXPECT_EQ(roundTrips(), 6) << "until the focus moved";
    system.log.clear();
    system.focusMovesAfterRoundTrips = -1;
    injector.SendKeys("{TAB}");
    EXPECT_EQ(roundTrips(), 1 + kMostTakenRoundTrips);
}

// A key that may move the focus (no character: Tab, a key with a modifier) gets two round trips
// more, so that the focus read before the next key is where it left it.
TEST_F(SystemInputTest, EveryKeyGoesInOnItsOwnBetweenTheProgramsMessagesAndARoundTripToTheTarget) {
    system.focusMovesAfterRoundTrips = 3;  // a target that takes each key at once
    injector.SendKeys("a{TAB 2}+b");
    EXPECT_EQ(system.log, (std::vector<std::string>{
                              "process",
                              "input U+61 U-61",
                              "round trip to 500",
                              "process",
                              "input K+9 K-9",
                              "round trip to 500",
                              "round trip to 500",
                              "round trip to 500",
                              "process",
                              "input K+9 K-9",
                              "round trip to 500",
                              "round trip to 500",
                              "round trip to 500",
                              "process",
                              "input K+10 K+42 K-42 K-10",
                              "round trip to 500",
                              "round trip to 500",
                              "round trip to 500",
                          }));
}

TEST_F(SystemInputTest, ErrorsComeAfterWhatCameBeforeThem) {
    EXPECT_EQ(injector.SendKeys("ab{cd").End, TKeyParseEnd::kpeUnclosedBrace);
    EXPECT_EQ(system.Events(), "U+61 U-61 U+62 U-62");
    EXPECT_EQ(system.log.back(), "error box");

    system.log.clear();
    const TKeyParseResult result = injector.SendKeys("a{TAB x}b");
    EXPECT_EQ(result.End, TKeyParseEnd::kpeBadCount);
    EXPECT_EQ(result.CountText, "x");
    EXPECT_EQ(system.Events(), "U+61 U-61");
}

TEST_F(SystemInputTest, ARefusalIsReportedLetsGoOfHeldKeysAndEndsTheString) {
    system.eventsUntilRefused = 3;  // "a" goes in, then only Shift of "+b"
    // The unclosed brace at the end would show its box, had the string not stopped.
    EXPECT_EQ(injector.SendKeys("a+bcd{TAB 5}{").End, TKeyParseEnd::kpeEndOfString);
    EXPECT_EQ(system.log, (std::vector<std::string>{
                              "process",
                              "input U+61 U-61",
                              "round trip to 500",
                              "process",
                              "input K+10",
                              "input",  // Shift up: refused as well
                          }));
    EXPECT_EQ(injector.Failure(), TTypingFailure::tfInputRefused);

    // The next string is typed, and reported again when it is refused.
    system.log.clear();
    system.eventsUntilRefused = std::numeric_limits<std::size_t>::max();
    injector.SendKeys("xy");
    EXPECT_EQ(system.Events(), "U+78 U-78 U+79 U-79");
    EXPECT_EQ(injector.Failure(), TTypingFailure::tfNone);
    system.log.clear();
    system.eventsUntilRefused = 2;
    injector.SendKeys("xy");
    EXPECT_EQ(system.log, (std::vector<std::string>{"process", "input U+78 U-78", "round trip to 500", "process", "input"}));
    EXPECT_EQ(injector.Failure(), TTypingFailure::tfInputRefused);
}

// System input goes to whatever is in front. Before each key, what is in front is compared with
// what was when the scan began: another window in front, or the focus on another window's
// control, stops the scan there, later strings of the scan included; the focus moving on within
// the same window (the scan's own Tab, a field that moves on when full) does not.
TEST(SystemInputTarget, KeysGoOnlyWhileTheScansTargetIsInFront) {
    struct Case {
        const char* change;
        TTypingTarget now;  // in front from the third key on
        bool stops;
    };
    const Case cases[] = {
        {"another window in front", {600, 0x610, 600}, true},
        {"another window in front, no focus", {600, 0, 0}, true},
        {"the focus in another window", {500, 0x610, 600}, true},
        {"no focus any more", {500, 0, 0}, true},
        {"the focus on another control of the window", {500, 0x520, 500}, false},
    };
    for (const Case& c : cases) {
        RecordingSystem system;
        SystemInputInjector injector(system, system);
        system.looksUntilTargetChanges = 3;  // the scan's start, "a", "b"
        system.changedTarget = c.now;
        std::optional<TTypingTarget> scanTarget;
        EXPECT_EQ(injector.SendKeys("ab{TAB}c{", &scanTarget).End,
                  c.stops ? TKeyParseEnd::kpeEndOfString : TKeyParseEnd::kpeUnclosedBrace)
            << c.change;
        EXPECT_EQ(system.Events(), c.stops ? "U+61 U-61 U+62 U-62" : "U+61 U-61 U+62 U-62 K+9 K-9 U+63 U-63") << c.change;
        EXPECT_EQ(injector.Failure(), c.stops ? TTypingFailure::tfTargetChanged : TTypingFailure::tfNone) << c.change;
        EXPECT_EQ(std::count(system.log.begin(), system.log.end(), "error box"), c.stops ? 0 : 1) << c.change;
        ASSERT_TRUE(scanTarget.has_value()) << c.change;
        EXPECT_EQ(*scanTarget, (TTypingTarget{500, 0x510, 500})) << c.change;

        // The scan's next string keeps to the target the scan began with.
        system.log.clear();
        injector.SendKeys("d", &scanTarget);
        EXPECT_EQ(system.Events(), c.stops ? "" : "U+64 U-64") << c.change;
        // A new scan begins with what is in front now; with no focus there, it types nothing.
        std::optional<TTypingTarget> nextScan;
        injector.SendKeys("e", &nextScan);
        const bool focused = c.now.Focus != 0;
        EXPECT_EQ(system.Events(), !c.stops ? "U+64 U-64 U+65 U-65" : focused ? "U+65 U-65" : "") << c.change;
        EXPECT_EQ(injector.Failure(), focused ? TTypingFailure::tfNone : TTypingFailure::tfNoTarget) << c.change;
    }
}

// System input types into whatever is in front: with nothing there to take the keys, or a
// window of ours, nothing of the scan goes in and the failure says why.
TEST(SystemInputTarget, NothingIsTypedWhereNothingCanTakeTheKeys) {
    struct Case {
        const char* front;
        TTypingTarget target;
        TTargetKind kind;
        TTypingFailure failure;
    };
    const Case cases[] = {
        {"no window in front", {0, 0, 0}, TTargetKind::tkApplication, TTypingFailure::tfNoTarget},
        {"a window whose thread has no focus", {500, 0, 0}, TTargetKind::tkApplication, TTypingFailure::tfNoTarget},
        {"the desktop", {500, 0x510, 500}, TTargetKind::tkDesktop, TTypingFailure::tfNoTarget},
        {"a box of ours", {500, 0x510, 500}, TTargetKind::tkOwnProgram, TTypingFailure::tfOwnWindow},
        {"a window focused itself", {500, 500, 500}, TTargetKind::tkApplication, TTypingFailure::tfNone},
    };
    for (const Case& c : cases) {
        RecordingSystem system;
        system.target = c.target;
        system.targetKind = c.kind;
        SystemInputInjector injector(system, system);
        std::optional<TTypingTarget> scanTarget;
        injector.SendKeys("ab{", &scanTarget);
        EXPECT_EQ(injector.Failure(), c.failure) << c.front;
        EXPECT_EQ(system.Events(), c.failure == TTypingFailure::tfNone ? "U+61 U-61 U+62 U-62" : "") << c.front;
        EXPECT_EQ(std::count(system.log.begin(), system.log.end(), "error box"),
                  c.failure == TTypingFailure::tfNone ? 1 : 0)
            << c.front;
    }
}

TEST_F(SystemInputTest, HeldKeysAreLetGoWhenTheSystemTakesPartOfAPress) {
    // The system takes Ctrl and Alt down, then stops, then takes the rest again.
    struct PartialSystem : RecordingSystem {
        int calls = 0;
        std::size_t SendInput(const TInputEvents& events) override {
            if (++calls == 1)
                eventsUntilRefused = 2;
            else
                eventsUntilRefused = std::numeric_limits<std::size_t>::max();
            return RecordingSystem::SendInput(events);
        }
    } partial;
    SystemInputInjector(partial, partial).SendKeys("^%{DEL}");
    EXPECT_EQ(partial.Events(), "K+11 K+12 K-12 K-11");
}

TEST_F(SystemInputTest, TypingStopsAtTheNextKeyOnceTheProgramEnds) {
    system.processCallsUntilCancel = 2;  // 常駐終了 is chosen while "b" is about to go
    EXPECT_EQ(injector.SendKeys("ab{TAB 100}c{").End, TKeyParseEnd::kpeEndOfString);
    EXPECT_EQ(system.Events(), "U+61 U-61");
    EXPECT_EQ(system.log.back(), "process");  // no box for the unclosed brace either
}

TEST_F(SystemInputTest, NothingOfThePostedWayIsUsed) {
    injector.SendKeys("aB+c{TAB}\x82\xA0");
    for (const std::string& line : system.log) {
        EXPECT_TRUE(line == "process" || line.starts_with("input") || line.starts_with("round trip")) << line;
    }
}

TEST(TypingMethodSetting, OneIsSystemInputAndEverythingElseThePostedMessages) {
    EXPECT_EQ(TypingMethodFromSetting(1), TTypingMethod::tmSystemInput);
    for (const int value : {0, 2, -1, 255, 257, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(TypingMethodFromSetting(value), TTypingMethod::tmPostedMessages) << value;
    }
}

}  // namespace
}  // namespace velorin
