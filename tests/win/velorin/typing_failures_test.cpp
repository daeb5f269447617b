// Keys that cannot be delivered are never lost in silence. Velorin resident on COM5 with a CR
// appended to every scan, the scanner on COM6: when the target of a scan closes while it is
// typed (posted messages), or another window comes in front (system input), the scan stops, one
// box tells which scan was not typed, with its text, Velorin keeps answering, and the next scan
// is typed as usual.

#include "child_process.h"
#include "notepad.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

using namespace testkit;

// Digits, so that any part of the scan that goes astray shows.
std::string Digits(size_t count) {
    std::string digits;
    for (size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + i % 10);
    return digits;
}

class TypingFailureTest : public ::testing::Test {
protected:
    void StartVelorin(int method) {
        ASSERT_TRUE(
            app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n[RX_DATA]\r\nAdd_CR=1\r\n[OUTPUT]\r\nMethod=" +
                        std::to_string(method) + "\r\n"));
        velorin.emplace(app.StartResident());
        ASSERT_TRUE(scanner.Ready());
    }
    // Velorin answers its messages, shows no box, and types the next scan into `notepad`.
    void TypesTheNextScan(const Notepad& notepad) {
        DWORD_PTR result = 0;
        EXPECT_NE(::SendMessageTimeoutW(MainWindow(*velorin), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result), 0);
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        ASSERT_TRUE(scanner.SendAtBitRate("4901234567894", 9600));
        EXPECT_TRUE(notepad.WaitForText("4901234567894\r\n", std::chrono::seconds(20)))
            << "notepad holds '" << notepad.Text() << "'";
        // A second box for the stopped scan would have come before this scan was typed.
        EXPECT_EQ(velorin->FindTopWindow(L"#32770"), nullptr);
    }

    VelorinApp app;
    std::optional<ChildProcess> velorin;  // ended with the test
    Scanner scanner;
};

// The window typed into is destroyed while a long scan is typed, a scan longer than the largest
// block, so it comes in two: a post is refused, and the rest of the scan, its later block
// included, is not typed. The box shows the scan's beginning.
TEST_F(TypingFailureTest, ATargetThatClosesMidScanStopsTheScanWithOneBox) {
    StartVelorin(0);
    std::optional<Notepad> closing;
    closing.emplace();
    ASSERT_TRUE(closing->BringToFront());
    const std::string scan = Digits(5000);
    ASSERT_TRUE(scanner.Send(scan));
    ASSERT_TRUE(WaitUntil([&] { return closing->Text().size() >= 20; }, std::chrono::seconds(20)));
    closing.reset();  // ends notepad, and its window with it
    const AnsweredBox box = AnswerMessageBox(*velorin, std::chrono::seconds(30));
    ASSERT_TRUE(box.shown);
    EXPECT_NE(box.text.find("入力先のウィンドウがキー入力を受け付けませんでした。"), std::string::npos) << box.text;
    EXPECT_TRUE(box.text.ends_with("受信データ: " + scan.substr(0, 1000) + "…")) << box.text;

    Notepad next;
    TypesTheNextScan(next);
}

// System input types into whatever is in front: another notepad brought in front while a scan
// is typed gets none of it but, at most, the one key that was on its way at that moment (the
// window is checked before each key, and a key goes to whatever is in front when the system
// takes it: nothing can close that gap, on Windows neither). Nothing of the scan is lost unseen:
// what both notepads hold is where it began, and the box shows all of it.
TEST_F(TypingFailureTest, SystemInputStopsWhenAnotherWindowComesInFront) {
    Notepad first, second;
    ASSERT_TRUE(first.BringToFront());
    StartVelorin(1);
    ASSERT_TRUE(first.BringToFront());
    const std::string scan = Digits(400);
    ASSERT_TRUE(scanner.Send(scan));
    ASSERT_TRUE(WaitUntil([&] { return first.Text().size() >= 20; }, std::chrono::seconds(20)));
    ASSERT_TRUE(second.BringToFront());
    const AnsweredBox box = AnswerMessageBox(*velorin, std::chrono::seconds(30));
    ASSERT_TRUE(box.shown);
    EXPECT_NE(box.text.find("前面のウィンドウまたは入力欄が切り替わった"), std::string::npos) << box.text;
    EXPECT_TRUE(box.text.ends_with("受信データ: " + scan)) << box.text;
    EXPECT_LE(second.Text().size(), 1u) << second.Text();
    const std::string typed = first.Text() + second.Text();
    EXPECT_LT(typed.size(), scan.size());
    EXPECT_TRUE(scan.starts_with(typed)) << typed;

    TypesTheNextScan(second);
}

}  // namespace
