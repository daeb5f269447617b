// The two ways Velorin types, [OUTPUT] Method of Velorin.ini: 0 key and character messages
// posted to the focused control, 1 the system's keyboard input with characters as Unicode key
// events. Velorin resident on COM5, the scanner on COM6; the same scans typed each way into
// Wine's notepad and into a Unicode key recorder must give the same text, and leave no modifier
// key down.

#include "child_process.h"
#include "notepad.h"
#include "scanner.h"
#include "unicode_recorder.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

using namespace testkit;

struct Scan {
    const char* name;
    std::string bytes;  // as the reader sends them (Shift-JIS); Velorin appends CR
    std::string typed;  // what notepad then holds (UTF-8)
};

const Scan kScans[] = {
    {"mixed case and digits", "AbC123xyZ", "AbC123xyZ\r\n"},
    // 本 has "{" as its second byte; the half-width katakana go two to a pair.
    {"Shift-JIS with half-width katakana",
     "\x93\xFA\x96\x7B\x8C\xEA\xC3\xB7\xBD\xC4"
     "A1",
     "日本語ﾃｷｽﾄA1\r\n"},
    {"named keys and a shifted key", "a{TAB}b{ENTER}+c", "a\tb\r\nC\r\n"},
    {"repeat counts", "{x 3}{TAB 2}7", "xxx\t\t7\r\n"},
};

// The recorder shows a line end as the one character of the Enter key.
std::string AsRecorded(const std::string& typed) {
    std::string recorded;
    for (size_t i = 0; i < typed.size(); ++i) {
        recorded += typed[i];
        if (typed.compare(i, 2, "\r\n") == 0) ++i;
    }
    return recorded;
}

// Control characters spelled out, for messages.
std::string Visible(const std::string& text) {
    std::string visible;
    for (const char c : text) {
        if (c == '\r')
            visible += "\\r";
        else if (c == '\n')
            visible += "\\n";
        else if (c == '\t')
            visible += "\\t";
        else
            visible += c;
    }
    return visible;
}

bool AnyModifierDown() {
    for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        if (::GetAsyncKeyState(key) & 0x8000) return true;
    }
    return false;
}

class TypingMethodTest : public ::testing::TestWithParam<int> {
protected:
    VelorinApp app;
};

TEST_P(TypingMethodTest, TheScansReachNotepadAndAUnicodeWindowAlikeAndNoModifierStaysDown) {
    const int method = GetParam();
    // A scan gap far above any stall of the paced sender on a loaded machine: each scan is one
    // block with one CR.
    ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n[RX_DATA]\r\nAdd_CR=1\r\nScanGap=300\r\n[OUTPUT]\r\nMethod=" +
                            std::to_string(method) + "\r\n"));
    Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ChildProcess velorin = app.StartResident();
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());

    for (const Scan& scan : kScans) {
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        ASSERT_TRUE(scanner.SendAtBitRate(scan.bytes, 9600));
        EXPECT_TRUE(notepad.WaitForText(scan.typed, std::chrono::seconds(20)))
            << scan.name << ": notepad holds '" << Visible(notepad.Text()) << "'";
        EXPECT_FALSE(AnyModifierDown()) << scan.name;
    }

    UnicodeRecorder recorder;
    ASSERT_NE(recorder.Window(), nullptr);
    ASSERT_TRUE(BringToFront(recorder.Window()));
    std::string expected;
    for (const Scan& scan : kScans) {
        ASSERT_TRUE(scanner.SendAtBitRate(scan.bytes, 9600));
        expected += AsRecorded(scan.typed);
        EXPECT_TRUE(WaitUntil([&] { return recorder.Characters() == expected; }, std::chrono::seconds(20)))
            << scan.name << ": the recorder took '" << Visible(recorder.Characters()) << "', not '" << Visible(expected)
            << "'";
        EXPECT_FALSE(AnyModifierDown()) << scan.name;
    }
    // Each way is the one it says: only system input makes Unicode key events.
    if (method == 1)
        EXPECT_GT(recorder.UnicodeKeys(), 0);
    else
        EXPECT_EQ(recorder.UnicodeKeys(), 0);

    // Counts that would type for an hour, then 常駐終了 from the tray menu: typing stops, Velorin
    // ends, no key stays down, and the setting is written back as read.
    notepad.Clear();
    ASSERT_TRUE(notepad.BringToFront());
    ASSERT_TRUE(scanner.Send(ScanThatTypesForAnHour()));
    // A starved machine's notepad takes up to 0.6 s a character (docs/benchmarks.md): 30 of them
    // may need more than the usual wait.
    ASSERT_TRUE(WaitUntil([&] { return notepad.Text().size() > 30; }, std::chrono::seconds(60)));
    ASSERT_TRUE(ChooseTrayMenuItem(velorin, TrayWindow(velorin.Id()), kTrayMenuExit));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_FALSE(AnyModifierDown());
    EXPECT_NE(app.SettingsFile().find("[OUTPUT]\r\nMethod=" + std::to_string(method)), std::string::npos)
        << app.SettingsFile();
}

INSTANTIATE_TEST_SUITE_P(PostedAndSystemInput, TypingMethodTest, ::testing::Values(0, 1));

// A value the file holds for a key is kept as it stands when Velorin did not change the key
// (what it reads as: the native settings tests and the details page's); a key the file lacks is
// filled in with its default, after those of its section.
TEST(TypingMethodSetting, AValueThatIsNoMethodIsKeptAsTheFileHoldsItAndAMissingKeyFilledIn) {
    struct Case {
        const char* output;  // the [OUTPUT] lines of the file
        const char* written;
    };
    const Case cases[] = {
        {"", "Method=0\r\nHoldModifiers=0"},
        {"[OUTPUT]\r\nMethod=2\r\n", "Method=2\r\nHoldModifiers=0"},
        {"[OUTPUT]\r\nMethod=-1\r\n", "Method=-1\r\nHoldModifiers=0"},
        {"[OUTPUT]\r\nMethod=system\r\n", "Method=system\r\nHoldModifiers=0"},
        {"[OUTPUT]\r\nMethod=0x1\r\n", "Method=0x1\r\nHoldModifiers=0"},
        {"[OUTPUT]\r\nHoldModifiers=1\r\n", "HoldModifiers=1\r\nMethod=0"},
        {"[OUTPUT]\r\nHoldModifiers=yes\r\n", "HoldModifiers=yes\r\nMethod=0"},
    };
    for (const Case& c : cases) {
        VelorinApp app;
        ASSERT_TRUE(app.Install(std::string("[COMPORT]\r\nPortNo=5\r\n") + c.output));
        ChildProcess velorin = app.StartResident();
        ::PostMessageW(MainWindow(velorin), WM_CLOSE, 0, 0);
        EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
        EXPECT_NE(app.SettingsFile().find(std::string("[OUTPUT]\r\n") + c.written), std::string::npos)
            << c.output << " gave\n"
            << app.SettingsFile();
    }
}

}  // namespace
