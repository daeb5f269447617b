// Scans as a reader sends them: Velorin resident on COM5 with a CR appended to every scan,
// notepad in front, the scanner on COM6 writing each delivery at the pace of a real line or
// adapter. Every scan must reach notepad whole and on a line of its own; with the key notation
// off, every character as it stands.

#include "notepad.h"
#include "platform/text.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"
#include "window_search.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testkit;

// Bytes written after a pause (milliseconds since the chunk before was written); a pace of
// `bitsPerSecond` writes them byte by byte as that line would.
struct Chunk {
    int afterMs = 0;
    std::string bytes;
    int bitsPerSecond = 0;
};

void Deliver(Scanner& scanner, const std::vector<Chunk>& chunks) {
    for (const Chunk& chunk : chunks) {
        if (chunk.afterMs > 0) ::Sleep(static_cast<DWORD>(chunk.afterMs));
        ASSERT_TRUE(chunk.bitsPerSecond ? scanner.SendAtBitRate(chunk.bytes, chunk.bitsPerSecond)
                                        : scanner.Send(chunk.bytes));
    }
}

// The scan gap these tests give Velorin: every pause between the pieces of one scan is far
// below it, every pause between two scans far above, so that a loaded machine, which stretches
// the pauses and notes arrivals late, cannot move a piece across it.
constexpr int kGapMs = 150;

// Ten codes that each take longer to type than the pause after them on the line, so that they
// queue up while typing. Each is one write: what is tested is their order and their gaps, and a
// sender paced byte by byte can itself stall mid-code on a loaded machine.
std::string TenScanCode(int i) { return std::string(58, '0') + std::to_string(10 + i); }

std::vector<Chunk> TenScans(int apartMs) {
    std::vector<Chunk> chunks;
    for (int i = 0; i < 10; ++i) chunks.push_back({i ? apartMs : 0, TenScanCode(i)});
    return chunks;
}

std::string TenLines() {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += TenScanCode(i) + "\r\n";
    return lines;
}

class ScanTest : public ::testing::Test {
protected:
    // Velorin with the settings file's [RX_DATA] lines (the scan gap above unless they set one),
    // typing into notepad.
    void StartVelorin(const std::string& receiveSettings) {
        const std::string gap =
            receiveSettings.find("ScanGap=") == std::string::npos ? "ScanGap=" + std::to_string(kGapMs) + "\r\n" : "";
        ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n[RX_DATA]\r\nAdd_CR=1\r\n" + gap +
                                receiveSettings));
        ASSERT_TRUE(notepad.BringToFront());
        velorin.emplace(app.Start());
        ASSERT_TRUE(WaitUntil([&] { return HasTrayIcon(velorin->Id()); }));
        ASSERT_TRUE(scanner.Ready());
    }
    VelorinApp app;
    Notepad notepad;
    std::optional<ChildProcess> velorin;  // ended with the test
    Scanner scanner;
};

TEST_F(ScanTest, EveryDeliveryOfAScanIsTypedWholeOnALineOfItsOwn) {
    StartVelorin("");
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::string lines;  // what notepad then holds (UTF-8)
    };
    const Case cases[] = {
        {"byte by byte at 9600 bit/s", {{0, "4901234567894", 9600}}, "4901234567894\r\n"},
        {"an adapter's chunks 16 ms apart", {{0, "4901"}, {16, "2345"}, {16, "67894"}}, "4901234567894\r\n"},
        {"a key name cut between chunks", {{0, "A{TA"}, {16, "B}X"}}, "A\tX\r\n"},
        {"a double-byte character cut between chunks", {{0, "A\x82"}, {16, "\xA0" "B"}}, "AあB\r\n"},
        {"two scans apart", {{0, "111", 9600}, {3 * kGapMs, "222", 9600}}, "111\r\n222\r\n"},
        {"ten scans apart, faster than they are typed", TenScans(2 * kGapMs), TenLines()},
        {"a double-byte character stalled longer than the gap", {{0, "12\x83"}, {2 * kGapMs, "\x6F\x81\x5B" "3"}},
         "12バー3\r\n"},
        // Its second byte is awaited a second (the longest wait); this one comes well after.
        {"a scan ending in a lone first byte", {{0, "AB\x81", 9600}, {1500, "CD", 9600}}, "AB\r\nCD\r\n"},
        {"a scan with a zero byte", {{0, std::string("AB\0CD", 5)}, {3 * kGapMs, "EF"}}, "AB\r\nEF\r\n"},
    };
    for (const Case& c : cases) {
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        Deliver(scanner, c.chunks);
        // 20 s, and a second more for every ten characters: the ten scans are 600 characters,
        // which an emulated machine's notepad takes at some ten a second.
        const auto deadline = std::chrono::seconds(20 + static_cast<int>(c.lines.size() / 10));
        EXPECT_TRUE(notepad.WaitForText(c.lines, deadline)) << c.name << ": notepad holds '" << notepad.Text() << "'";
        ::Sleep(200);  // nothing more follows
        EXPECT_EQ(notepad.Text(), c.lines) << c.name;
    }
    EXPECT_EQ(velorin->WaitForExit(std::chrono::milliseconds(10)), static_cast<DWORD>(STILL_ACTIVE));
}

// A scan with an unclosed brace shows its box; the next scan comes while the box is up; the user
// answers the box and at once clicks back into their program, where the waiting scan is then
// typed. Closing a box that no window owns activates whichever window the system picks: under
// Wine, for a moment after about one box in three here, the shell's tray, and a scan typed in
// that moment went there; and notepad, brought back, gives its edit control the focus only once
// it has handled its activation, so a scan typed before that went to no window. Either way the
// scan was lost.
TEST_F(ScanTest, AScanMadeWhileTheBraceBoxIsUpIsTypedWhereTheUserWas) {
    StartVelorin("");
    notepad.Clear();
    std::string lines;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(notepad.BringToFront());
        ASSERT_TRUE(scanner.SendAtBitRate("1{TAB", 9600));  // "1" is typed, then the box
        ASSERT_NE(velorin->WaitForTopWindow(L"#32770", std::chrono::seconds(20)), nullptr);
        const std::string code = std::to_string(2000 + round);
        ASSERT_TRUE(scanner.SendAtBitRate(code, 9600));
        ::Sleep(3 * kGapMs);  // the scan is complete, and waits for its turn
        const AnsweredBox box = AnswerMessageBox(*velorin);
        EXPECT_EQ(box.text, "不正な文字があります");
        ASSERT_TRUE(notepad.BringToFront());
        lines += "1" + code + "\r\n";
        EXPECT_TRUE(notepad.WaitForText(lines, std::chrono::seconds(20))) << "notepad holds '" << notepad.Text() << "'";
    }
}

// Nobody at the desk: fifty scans with an unclosed brace make one notice, not fifty, updated in
// place with their count and the latest scan; each scan's "1" is still typed.
TEST_F(ScanTest, FiftyFailedScansOfAKindAreOneNoticeWithTheirCount) {
    StartVelorin("ScanGap=20\r\n");
    notepad.Clear();
    ASSERT_TRUE(notepad.BringToFront());
    constexpr int kScans = 50;
    for (int scan = 0; scan < kScans; ++scan) {
        ASSERT_TRUE(scanner.Send("1{" + std::to_string(100 + scan)));
        ::Sleep(80);
    }
    EXPECT_TRUE(notepad.WaitForText(std::string(kScans, '1') + "", std::chrono::seconds(60)))
        << "notepad holds '" << notepad.Text() << "'";
    const auto notices = [&] {
        std::vector<HWND> found;
        FirstTopWindow([&](HWND window) {
            if (ProcessOf(window) == velorin->Id() && ClassIs(window, L"#32770") && ::IsWindowVisible(window)) {
                found.push_back(window);
            }
            return false;
        });
        return found;
    };
    std::string text;
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<HWND> up = notices();
        if (up.size() != 1) return false;
        // Read once: the box may change (or go, for the next count's) between two reads.
        const std::vector<std::string> texts = ChildTexts(up.front(), L"Static");
        text = texts.empty() ? "" : texts.back();
        return text.find("(50 件)") != std::string::npos;
    }, std::chrono::seconds(30))) << notices().size() << " notices; the last text '" << text << "'";
    EXPECT_EQ(text.rfind("不正な文字があります (50 件)", 0), 0u) << text;
    EXPECT_NE(text.find("最後の受信データ: 1{149"), std::string::npos) << text;
    const AnsweredBox box = AnswerMessageBox(*velorin);
    EXPECT_TRUE(box.shown);
    EXPECT_TRUE(WaitUntil([&] { return notices().empty(); }));
}

TEST_F(ScanTest, AStreamLongerThanTheLargestBlockArrivesWholeWithOneSuffix) {
    StartVelorin("");
    // Shown in the receive box (typing 9,000 characters would take minutes): the blocks cut from
    // the stream run on, and the suffix and the box's line feed come once, at its end.
    HWND window = ShowSettingsWindow(*velorin);
    ASSERT_NE(window, nullptr);
    std::string stream;
    for (int i = 0; i < 9000; ++i) stream += static_cast<char>('0' + i % 10);
    ASSERT_TRUE(scanner.Send(stream));
    const std::string want = stream + "\r\n";
    const auto box = [&] {
        const std::vector<std::string> boxes = ChildTexts(window, L"Edit");
        return boxes.empty() ? std::string() : boxes.front();
    };
    EXPECT_TRUE(WaitUntil([&] { return box() == want; }, std::chrono::seconds(20)))
        << box().size() << " characters in the box";
}

TEST_F(ScanTest, GapZeroKeepsOneBlockForEveryRead) {
    StartVelorin("ScanGap=0\r\n");
    Deliver(scanner, {{0, "4901"}, {200, "2345"}});
    EXPECT_TRUE(notepad.WaitForText("4901\r\n2345\r\n", std::chrono::seconds(20))) << notepad.Text();
    // The gap is written back at exit.
    ::PostMessageW(MainWindow(*velorin), WM_CLOSE, 0, 0);
    EXPECT_EQ(velorin->WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_NE(app.SettingsFile().find("ScanGap=0"), std::string::npos) << app.SettingsFile();
}

TEST_F(ScanTest, NotationOffTypesEveryCharacterAsItStandsWithoutABox) {
    StartVelorin("Notation=0\r\n");
    struct Case {
        std::string scan;   // Shift-JIS, as the reader sends it
        std::string typed;  // UTF-8
    };
    const Case cases[] = {
        {"a+b%20(c){d}~^", "a+b%20(c){d}~^"},
        {"+^%~(){}", "+^%~(){}"},
        {"12{34", "12{34"},
        {"x}y{z", "x}y{z"},
        {"{TAB}{TAB x}", "{TAB}{TAB x}"},
        {"\x83\x7B\x83\x7D\x95\x5C", "ボマ表"},  // second bytes "{", "}" and "\"
        {"\xB1+\xB2{", "ｱ+ｲ{"},
        {"A{B\x82", "A{B"},  // a first byte whose second never comes: dropped, the line still ends
    };
    for (const Case& c : cases) {
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        ASSERT_TRUE(scanner.SendAtBitRate(c.scan, 9600));
        EXPECT_TRUE(notepad.WaitForText(c.typed + "\r\n", std::chrono::seconds(20)))
            << c.typed << ": notepad holds '" << notepad.Text() << "'";
        const AnsweredBox box = AnswerMessageBox(*velorin, std::chrono::milliseconds(300));
        EXPECT_FALSE(box.shown) << c.typed << ": " << box.text;
    }
    // Written back at exit as read.
    ::PostMessageW(MainWindow(*velorin), WM_CLOSE, 0, 0);
    EXPECT_EQ(velorin->WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_NE(app.SettingsFile().find("Notation=0"), std::string::npos) << app.SettingsFile();
}

}  // namespace
