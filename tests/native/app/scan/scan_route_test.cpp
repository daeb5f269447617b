/*
 * Runs blocks of scanned bytes through a TScanRoute whose surroundings are all faked, and checks
 * where each block ends up and what is journalled and told about it. A test sets the fake window's
 * switches, calls Route, then reads back what the fake recorded: keys typed, box text, sample
 * field entries, journal lines and notices. One route is kept for all blocks of a cut scan, since
 * it must remember that an earlier block stopped the scan. Expected journal outcomes are mostly
 * built with the journal's own text functions, so the tests check which outcome is chosen rather
 * than its wording.
 */
#include "velorin/app/scan/scan_route.h"

#include "platform/errors.h"
#include "velorin/app/journal/journal_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velorin {
namespace {

// How the typist ends one string of keys.
enum class TTyping { Typed, Refused, UnclosedBrace, BadCount, SessionEnds };

struct TJournalled {
    std::string Outcome;
    std::string TypedKeys;
};

struct TTold {
    TScanNoticeKind Kind;
    std::string Message;
};

// The window's parts as the route sees them: a receive box, a sample field, a typist whose end
// each test chooses, a journal and notices that only record.
class TFakeWindow final : public TScanRouteSeam {
public:
    bool Shown = false;
    bool SampleTakes = false;
    bool Journal = true;
    bool SeveralReaders = false;
    TTyping Typing = TTyping::Typed;
    bool Ended = false;
    // Must be set before a SessionEnds typing, which calls through it; the other typings never
    // read it.
    TScanRoute* Route = nullptr;  // for the session's end, which takes the block being typed

    std::string Box;
    std::vector<std::string> Sample;
    std::vector<std::string> Typed;
    std::vector<TJournalled> Lines;
    std::vector<TTold> Notices;
    // Kept as a pointer so that a test can check it is the very block it passed in, not an equal
    // copy. It is good only while that block lives.
    const TScanBlock* TakenAtSessionEnd = nullptr;

    bool SettingsWindowShown() override { return Shown; }
    // Records the bytes only when it takes them, so an entry in Sample means the block was
    // accepted, not merely offered.
    bool SampleFieldTakes(std::string_view bytes, bool, bool) override {
        if (SampleTakes) Sample.emplace_back(bytes);
        return SampleTakes;
    }
    std::string ReceiveBoxText() override { return Box; }
    void ShowInReceiveBox(const std::string& text) override { Box = text; }
    std::string AnsiToUtf8(std::string_view ansi) override { return std::string(ansi); }  // ASCII here
    // Records the keys before deciding how the typing ends, so a refused or throwing attempt still
    // counts as typed. An unclosed brace returns tfNone and shows only in parseEnd, while a bad
    // count leaves by exception: the return value alone does not tell success.
    TTypingFailure TypeKeys(std::string_view keys, std::optional<TTypingTarget>*, TKeyParseEnd* parseEnd,
                            std::vector<std::string>* controls, TKeyTextEncoding) override {
        Typed.emplace_back(keys);
        controls->push_back("Edit 1");
        switch (Typing) {
        case TTyping::Typed: return TTypingFailure::tfNone;
        case TTyping::Refused: return TTypingFailure::tfPostRefused;
        case TTyping::UnclosedBrace: *parseEnd = TKeyParseEnd::kpeUnclosedBrace; return TTypingFailure::tfNone;
        case TTyping::BadCount: throw plat::EConvertError("'x' は整数ではありません");
        case TTyping::SessionEnds:
            // WM_ENDSESSION, handled between two keys.
            Ended = true;
            TakenAtSessionEnd = Route->TakeBlockBeingTyped();
            return TTypingFailure::tfNone;
        }
        return TTypingFailure::tfNone;
    }
    bool JournalOn() override { return Journal; }
    TJournalWindow DescribeForegroundWindow() override { return Notepad(); }
    void JournalBlock(const TScanBlock&, std::string_view outcome, std::string_view typedKeys) override {
        Lines.push_back({std::string(outcome), std::string(typedKeys)});
    }
    // The prefix makes it visible in outcomes and messages whether the route passed its text
    // through here.
    std::string NamedForReader(const TScanBlock&, std::string_view text) override {
        return SeveralReaders ? "reader 2: " + std::string(text) : std::string(text);
    }
    void TellFailedScan(TScanNoticeKind kind, const std::string& message, const std::string&) override {
        // Once the session has ended a notice is dropped unrecorded.
        if (!Ended) Notices.push_back({kind, message});
    }
    bool SessionEnded() override { return Ended; }
    bool ProgramEnding() override { return false; }

    static TJournalWindow Notepad() { return {true, "notepad.exe", "Notepad", "memo.txt"}; }
};

enum class TWent { Typed, ReceiveBox, SampleField, Nowhere };

// The flag for the session's end comes last with a default, so only the row that needs it spells
// it out.
struct TRouteCase {
    const char* name;
    bool shown;
    bool sampleTakes;
    TTyping typing;
    TWent went;
    std::string outcome;  // the journal line's; empty: no line
    std::optional<TTold> notice;
    bool takenAtSessionEnd = false;
};

// Leaves BeginsScan and EndsScan at their defaults; the test of a cut scan clears them itself.
TScanBlock Scan(std::string bytes) {
    TScanBlock block;
    block.Bytes = std::move(bytes);
    block.Text = TScanText::stKeyStrings;
    return block;
}

TEST(ScanRoute, SendsEachBlockOneWayAndTellsWhatBecameOfIt) {
    const std::string typed = WithControls(TypedOutcome(TFakeWindow::Notepad()), {"Edit 1"});
    const std::vector<TRouteCase> cases = {
        {"hidden, typed", false, false, TTyping::Typed, TWent::Typed, typed, std::nullopt},
        {"hidden, the sample field would take it", false, true, TTyping::Typed, TWent::Typed, typed, std::nullopt},
        {"shown: the receive box", true, false, TTyping::Typed, TWent::ReceiveBox, ReceiveBoxOutcome(), std::nullopt},
        {"shown, the sample field takes it", true, true, TTyping::Typed, TWent::SampleField, SampleFieldOutcome(),
         std::nullopt},
        {"refused", false, false, TTyping::Refused, TWent::Typed,
         RefusedOutcome(TTypingFailure::tfPostRefused, TFakeWindow::Notepad()),
         TTold{TScanNoticeKind::snPostRefused, FailedScanMessage(TTypingFailure::tfPostRefused, "4901")}},
        // The brace's own notice came from the typist; the route tells nothing more.
        {"unclosed brace", false, false, TTyping::UnclosedBrace, TWent::Typed,
         ParseErrorOutcome("不正な文字があります"), std::nullopt},
        {"a count that is no integer", false, false, TTyping::BadCount, TWent::Typed,
         ParseErrorOutcome("'x' は整数ではありません"), TTold{TScanNoticeKind::snBadCount, "'x' は整数ではありません"}},
        // Journalled by the session's end, which took the block; the route adds no line, no box.
        {"the session ends while it is typed", false, false, TTyping::SessionEnds, TWent::Typed, "", std::nullopt,
         true},
    };
    for (const TRouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeWindow window;
        TScanRoute route(window);
        // Window and route need each other: the route is built on the window, so the pointer back
        // can only be set afterwards, and before Route is called.
        window.Route = &route;
        window.Shown = c.shown;
        window.SampleTakes = c.sampleTakes;
        window.Typing = c.typing;
        TScanShaping shaping;
        const TScanBlock block = Scan("4901");
        route.Route(block, shaping, true, false);

        // Tells only typed from not typed: a row expecting the receive box or the sample field
        // counts as Nowhere here, and the next two checks tell those apart.
        EXPECT_EQ(window.Typed.empty() ? TWent::Nowhere : TWent::Typed,
                  c.went == TWent::Typed ? TWent::Typed : TWent::Nowhere);
        EXPECT_EQ(window.Box, c.went == TWent::ReceiveBox ? "4901\r\n" : "");
        EXPECT_EQ(window.Sample.size(), c.went == TWent::SampleField ? 1u : 0u);
        if (c.went == TWent::Typed) EXPECT_EQ(window.Typed.front(), "4901\r");  // its CR with its keys
        // Stops the test on a wrong count, because the next check indexes the first line.
        ASSERT_EQ(window.Lines.size(), c.outcome.empty() ? 0u : 1u);
        if (!c.outcome.empty()) EXPECT_EQ(window.Lines[0].Outcome, c.outcome);
        ASSERT_EQ(window.Notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(window.Notices[0].Kind, c.notice->Kind);
            EXPECT_EQ(window.Notices[0].Message, c.notice->Message);
        }
        EXPECT_EQ(window.TakenAtSessionEnd, c.takenAtSessionEnd ? &block : nullptr);
        // Holds after a BadCount row too, where TypeKeys threw, so the route must let go of the
        // block on that way out as well.
        EXPECT_EQ(route.BlockBeingTyped(), nullptr);  // however the typing ended
    }
}

// A scan cut into blocks: after a failure or a parse error its later blocks are not typed, and
// each says why; a refused scan is told once, at its end, named for its reader.
TEST(ScanRoute, LaterBlocksOfAStoppedScanAreNotTyped) {
    struct Case {
        const char* name;
        TTyping first;
        std::string laterOutcome;
        std::optional<TScanNoticeKind> noticeAtEnd;
    };
    const std::vector<Case> cases = {
        {"refused", TTyping::Refused, "reader 2: " + NotTypedOutcome(), TScanNoticeKind::snPostRefused},
        {"unclosed brace", TTyping::UnclosedBrace, "reader 2: " + NotTypedAfterParseErrorOutcome(), std::nullopt},
        {"bad count", TTyping::BadCount, "reader 2: " + NotTypedAfterParseErrorOutcome(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeWindow window;
        window.SeveralReaders = true;
        TScanRoute route(window);
        window.Route = &route;
        window.Typing = c.first;
        TScanShaping shaping;
        TScanBlock first = Scan("4901");
        first.EndsScan = false;
        route.Route(first, shaping, false, false);
        // A baseline, because a bad count is told at its own block while a refusal waits for the
        // scan's end. Refused goes from 0 notices to 1; bad count has 1 already and must stay at
        // 1.
        const std::size_t noticesAfterFirst = window.Notices.size();
        // The typist would now succeed, so if the second block is not typed, it is because the
        // route remembers the first one's failure.
        window.Typing = TTyping::Typed;
        TScanBlock last = Scan("2345");
        last.BeginsScan = false;
        route.Route(last, shaping, false, false);

        // Just the first block's keys, without a CR as it does not end the scan; "2345" never
        // reaches the typist.
        EXPECT_EQ(window.Typed, std::vector<std::string>{"4901"});
        ASSERT_EQ(window.Lines.size(), 2u);
        EXPECT_EQ(window.Lines[1].Outcome, c.laterOutcome);
        ASSERT_EQ(window.Notices.size(), noticesAfterFirst + (c.noticeAtEnd ? 1 : 0));
        if (c.noticeAtEnd) {
            EXPECT_EQ(window.Notices.back().Kind, *c.noticeAtEnd);
            // Finding the prefix at position 0 means the message starts with the reader's name.
            EXPECT_EQ(window.Notices.back().Message.rfind("reader 2: ", 0), 0u);
        }
    }
}

// The notice must not depend on the journal: with it off, a refused scan of a single block still
// gives its one notice. Route is left null in the window, as a refusal does not use it.
TEST(ScanRoute, JournalOffWritesNoLineAndStillTells) {
    TFakeWindow window;
    window.Journal = false;
    window.Typing = TTyping::Refused;
    TScanRoute route(window);
    TScanShaping shaping;
    route.Route(Scan("4901"), shaping, false, false);
    EXPECT_TRUE(window.Lines.empty());
    ASSERT_EQ(window.Notices.size(), 1u);
    EXPECT_EQ(window.Notices[0].Kind, TScanNoticeKind::snPostRefused);
}

}  // namespace
}  // namespace velorin
