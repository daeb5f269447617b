// Velorin against a reader that goes away and comes back, and against data no reader should send:
// it must neither crash nor hang, and must go on typing what comes next.

#include "notepad.h"
#include "pty_requests.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace testkit;

// Answers within a few seconds, as a program that handles its messages does.
bool Responds(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

// Velorin resident with the given settings, notepad in front.
class ResidentVelorin : public ::testing::Test {
protected:
    void Start(const std::string& ini) {
        ASSERT_TRUE(app.Install(ini));
        ASSERT_TRUE(notepad.BringToFront());
        process.emplace(app.Start());
        window = MainWindow(*process);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }));
    }

    VelorinApp app;
    Notepad notepad;
    std::optional<ChildProcess> process;
    HWND window = nullptr;
    HWND tray = nullptr;
};

using Reader = ResidentVelorin;

TEST_F(Reader, VanishesWhileResidentAndTheReloadButtonBringsScanningBack) {
    SerialDeviceMapEntries ports({7});
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n"));
    ChildProcess& velorin = *process;
    {
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Send("111"));
        ASSERT_TRUE(notepad.WaitForText("111\r\n")) << notepad.Text();
    }

    // Pulled out: Velorin stays, answers, shows nothing.
    ASSERT_TRUE(reliability::MakeReaderVanish());
    ::Sleep(1000);
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(10)), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(Responds(window));
    EXPECT_EQ(velorin.FindTopWindow(L"#32770"), nullptr) << "a message box came up";

    // Plugged in again, a new device under the old name: the reload button re-opens the port.
    ASSERT_TRUE(reliability::MakeReaderReturn());
    ASSERT_EQ(ShowSettingsWindow(velorin), window);
    HWND reload = nullptr;
    for (size_t i = 0; HWND button = NthChild(window, L"Button", i); ++i) {
        if (::GetWindowTextLengthW(button) == 0) reload = button;  // the one push button without text
    }
    ASSERT_NE(reload, nullptr);
    ::SendMessageW(reload, BM_CLICK, 0, 0);
    EXPECT_EQ(ChildTexts(window, L"ComboBox").front(), "COM7");
    ::PostMessageW(window, WM_CLOSE, 0, 0);  // hides it: data goes to the focused application again
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));

    ASSERT_TRUE(notepad.BringToFront());
    Scanner reader("\\\\.\\COM8");
    ASSERT_TRUE(reader.Ready());
    ASSERT_TRUE(reader.Send("222"));
    EXPECT_TRUE(notepad.WaitForText("111\r\n222\r\n")) << notepad.Text();
    EXPECT_TRUE(Responds(window));
}

// Blocks as a faulty or misconfigured device might send them, each in one write, with the box
// Velorin shows for it ("" for none). Nothing here may end or freeze Velorin.
struct BadBlock {
    const char* name;
    std::string bytes;
    const char* box;  // UTF-8
};

const BadBlock kBadBlocks[] = {
    {"unclosed brace", "12{TAB", "不正な文字があります"},
    {"unclosed brace at the end", "{", "不正な文字があります"},
    {"letters as a count", "{TAB x}", "'x' は整数ではありません"},
    {"count beyond 32 bits", "{a 99999999999}", "'99999999999' は整数ではありません"},
    {"empty count", "{a }", "'' は整数ではありません"},
    {"zero and negative counts", "{a 0}{a -5}{a $80000000}", ""},
    {"count of a double-byte name", "{\x82\xA0 2}", ""},
    {"lone lead byte", "\x83", ""},
    {"lead byte then a zero byte", std::string("\x83\0zz", 4), ""},
    {"only zero bytes", std::string(64, '\0'), ""},
    {"long block cut by a zero byte", "ok" + std::string(20000, '\0') + "lost", ""},
    {"long block of braces", std::string(20000, '{'), "不正な文字があります"},
    {"long block of modifiers", std::string(20000, '+'), ""},
    {"open groups", "+(((" "a", ""},
};

// Answers Velorin's boxes as they come, bringing notepad back to the front after each, until
// `done` holds and no box has come for `quiet`. Every box must say one of `allowed`. The number
// of boxes answered.
template <typename Done>
int AnswerBoxesUntil(const ChildProcess& velorin, const Notepad& notepad, const std::set<std::string>& allowed,
                     Done done, std::chrono::milliseconds quiet, std::chrono::seconds limit = std::chrono::seconds(60)) {
    int boxes = 0;
    const auto start = std::chrono::steady_clock::now();
    auto quietSince = start;
    while (std::chrono::steady_clock::now() - start < limit) {
        const AnsweredBox box = AnswerMessageBox(velorin, std::chrono::milliseconds(200));
        const auto now = std::chrono::steady_clock::now();
        if (box.shown) {
            ++boxes;
            EXPECT_TRUE(allowed.count(box.text)) << "unexpected box: " << box.text;
            notepad.BringToFront();
            quietSince = now;
        } else if (done() && now - quietSince > quiet) {
            break;
        }
    }
    return boxes;
}

using BadData = ResidentVelorin;

TEST_F(BadData, NeverEndsOrFreezesVelorinAndTheNextCodeIsTyped) {
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=5\r\n"));
    ChildProcess& velorin = *process;
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());

    // A long block comes in pieces as Velorin reads, and each piece that ends inside a brace
    // shows its own box. The pieces of a block larger than the ptys hold can come seconds after
    // the write has returned (measured up to about 6 s here), and a box may belong to any block
    // sent so far.
    std::set<std::string> allowed;
    for (const BadBlock& block : kBadBlocks) {
        SCOPED_TRACE(block.name);
        if (*block.box) allowed.insert(block.box);
        // The write may wait for Velorin to read, and Velorin for its box: send from another thread.
        std::future<bool> sent = std::async(std::launch::async, [&] { return scanner.Send(block.bytes); });
        const auto quiet = std::chrono::milliseconds(block.bytes.size() > 4000 ? 8000 : 1500);
        const int boxes = AnswerBoxesUntil(velorin, notepad, allowed, [&] {
            return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }, quiet);
        ASSERT_TRUE(sent.get());
        if (*block.box) {
            EXPECT_GE(boxes, 1) << "no box";
        }
        ASSERT_TRUE(Responds(window));
        ASSERT_EQ(velorin.WaitForExit(std::chrono::milliseconds(10)), static_cast<DWORD>(STILL_ACTIVE));
    }

    // The next good code is typed as sent.
    ASSERT_TRUE(notepad.BringToFront());
    notepad.Clear();
    ASSERT_TRUE(scanner.Send("4901234567894\r"));
    EXPECT_TRUE(notepad.WaitForText("4901234567894\r\n")) << notepad.Text();

    // A count that would type for weeks, then "常駐終了": typing stops and Velorin ends cleanly.
    ASSERT_TRUE(scanner.Send("{x 2147483647}"));
    ASSERT_TRUE(WaitUntil([&] { return notepad.Text().size() > 30; }));
    ASSERT_TRUE(ChooseTrayMenuItem(velorin, tray, kTrayMenuExit));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_FALSE(HasTrayIcon(velorin.Id()));
    EXPECT_NE(app.SettingsFile().find("PortNo=5"), std::string::npos) << app.SettingsFile();
}

}  // namespace
