// A scan goes where the person works, or the person is told; a box of Velorin's holds up no scan.
// The real Velorin, resident on COM7 with the reader's far end on COM8, the journal on:
// - while a box is up (an unclosed brace, a count too large, a settings file it could not write),
//   the scans that come are typed into notepad as they come, their journal lines are written, and
//   the box stays up above every window without taking the keyboard from notepad;
// - with nothing in front to take the keys (a window whose thread has no focused control, the
//   desktop), a scan is not typed: its box says so, with its text, and so does its journal line.

#include "child_process.h"
#include "journal_files.h"
#include "notepad.h"
#include "platform/unique_handle.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testkit;

constexpr const char* kTypedIntoNotepad = "\ttyped into notepad.exe, class Notepad";
constexpr const char* kNothingInFront = "\tnot typed: nothing in front has the keyboard focus";
constexpr const char* kNotDelivered = "読み取ったデータを入力できませんでした。";
constexpr const char* kNoField = "前面に入力欄がありません";

class WhereScansGo : public ResidentOnCom7 {
protected:
    void Start(int method) {
        Fresh();
        ASSERT_NO_FATAL_FAILURE(
            ResidentOnCom7::Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n[OUTPUT]\r\nMethod=" +
                                  std::to_string(method) + "\r\n[LOG]\r\nJournal=1\r\n"));
        ASSERT_TRUE(reader.Ready());
    }
    // The journal's line for a scan: waited for on disk.
    bool Journalled(const std::vector<std::string>& parts) const {
        return WaitUntil([&] { return FindLine(JournalLines(Folder(*app) + L"\\log"), parts) >= 0; },
                         std::chrono::seconds(20));
    }
    // Velorin's box that is up now: shown, above every window, and not the active window.
    HWND BoxUp() const {
        HWND box = process->WaitForTopWindow(L"#32770", std::chrono::seconds(20));
        if (!box) return nullptr;
        EXPECT_NE(::GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "the box is not topmost";
        EXPECT_NE(::GetForegroundWindow(), box) << "the box took the foreground";
        return box;
    }
    // Each code typed into notepad as it comes, behind the box, and journalled; the box stays.
    void ScansGoOnBehind(HWND box, std::string& expected, const std::vector<std::string>& codes) {
        for (const std::string& code : codes) {
            SCOPED_TRACE(code);
            EXPECT_EQ(::GetForegroundWindow(), notepad.Window()) << "notepad is no longer in front";
            ASSERT_TRUE(reader.Send(code));
            expected += code + "\r\n";
            EXPECT_TRUE(notepad.WaitForText(expected, std::chrono::seconds(20))) << notepad.Text();
            EXPECT_TRUE(Journalled({"\tCOM7\t" + std::to_string(code.size()) + "\t" + code + kTypedIntoNotepad}));
            EXPECT_TRUE(::IsWindowVisible(box)) << "the box went";
        }
    }

    Scanner reader{"\\\\.\\COM8"};
};

// Before, every box was modal on the one thread: the scans made while it was up waited unseen,
// unjournalled, and were typed in one burst once it was answered.
TEST_F(WhereScansGo, ScansMadeWhileAParseErrorsBoxIsUpAreTypedAsTheyCome) {
    ASSERT_NO_FATAL_FAILURE(Start(0));
    struct Case {
        std::string scan;
        std::string typedBeforeTheBox;
        std::string box;
    };
    const Case cases[] = {
        {"1{TAB", "1", "不正な文字があります"},
        {"2{TAB 2000000000}", "2", "'2000000000' は繰り返し回数の上限 1000 を超えています"},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        ASSERT_TRUE(reader.Send(c.scan));
        expected += c.typedBeforeTheBox;
        HWND box = BoxUp();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(notepad.WaitForText(expected)) << notepad.Text();
        ASSERT_NO_FATAL_FAILURE(ScansGoOnBehind(box, expected, {"4901234567890", "4902", "4903"}));
        EXPECT_TRUE(Journalled({"\tparse error: box \"" + c.box + "\""}));
        const AnsweredBox answered = AnswerMessageBox(*process);
        EXPECT_EQ(answered.text, c.box);
        EXPECT_TRUE(WaitUntil([&] { return !process->FindTopWindow(L"#32770"); }));
    }
}

// The settings file is held by another program when the settings window's close button writes
// it: its box comes once the window is hidden. Before, that box was the active window, and the
// next scan was typed into it, its Enter pressing OK: the code lost, the error unread.
TEST_F(WhereScansGo, AScanMadeWhileTheRefusedWriteBoxIsUpGoesToNotepad) {
    ASSERT_NO_FATAL_FAILURE(Start(0));
    HWND settings = ShowSettingsWindow(*process);
    ASSERT_NE(settings, nullptr);
    const plat::UniqueFileHandle held(
        ::CreateFileW(app->SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    HWND closeButton = ChildWithText(settings, "閉じてタスクトレイへ常駐");
    ASSERT_NE(closeButton, nullptr);
    ::PostMessageW(closeButton, BM_CLICK, 0, 0);
    HWND box = BoxUp();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(::IsWindowVisible(settings));
    // The person goes back to work in notepad (the settings window gave the front back on hiding).
    if (::GetForegroundWindow() != notepad.Window()) {
        ASSERT_TRUE(notepad.BringToFront());
    }
    std::string expected = notepad.Text();
    ASSERT_NO_FATAL_FAILURE(ScansGoOnBehind(box, expected, {"4901234567890"}));
    const AnsweredBox answered = AnswerMessageBox(*process);
    EXPECT_NE(answered.text.find("Velorin.ini"), std::string::npos) << answered.text;
}

// Nothing in front takes the keys: posted to no window they would land in Velorin's own queue
// and be lost, while the journal said they were typed.
TEST_F(WhereScansGo, AScanWithNothingToTypeIntoIsToldAndJournalledAsNotTyped) {
    // A plain window of this test's, whose thread has no focused control.
    const plat::UniqueWindow unfocused(::CreateWindowExW(0, L"STATIC", L"no field", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                                                      200, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(unfocused);
    const auto focusOfFront = [] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        const HWND front = ::GetForegroundWindow();
        return front && ::GetGUIThreadInfo(::GetWindowThreadProcessId(front, nullptr), &info) ? info.hwndFocus
                                                                                             : nullptr;
    };
    const auto handleMessages = [] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    };
    struct Case {
        const char* front;
        int method;
        bool desktop;
    };
    const Case cases[] = {
        {"a window whose thread has no focused control, posted messages", 0, false},
        {"a window whose thread has no focused control, system input", 1, false},
        {"the desktop, posted messages", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front);
        ASSERT_NO_FATAL_FAILURE(Start(c.method));
        ASSERT_TRUE(WaitUntil([&] {
            if (c.desktop) {
                ::ShowWindow(unfocused.get(), SW_HIDE);
                ::ShowWindow(notepad.Window(), SW_MINIMIZE);
                ::SetForegroundWindow(::GetDesktopWindow());
            } else {
                ::ShowWindow(unfocused.get(), SW_SHOW);
                ::SetForegroundWindow(unfocused.get());
                ::SetFocus(nullptr);
            }
            handleMessages();
            const HWND front = ::GetForegroundWindow();
            return c.desktop ? !front || front == ::GetDesktopWindow()
                             : front == unfocused.get() && !focusOfFront();
        })) << "in front: " << ::GetForegroundWindow();
        const std::string before = notepad.Text();
        ASSERT_TRUE(reader.Send("555"));
        const AnsweredBox answered = AnswerMessageBox(*process, std::chrono::seconds(20));
        ASSERT_TRUE(answered.shown);
        EXPECT_NE(answered.text.find(kNotDelivered), std::string::npos) << answered.text;
        EXPECT_NE(answered.text.find(kNoField), std::string::npos) << answered.text;
        EXPECT_TRUE(answered.text.ends_with("受信データ: 555")) << answered.text;
        EXPECT_TRUE(Journalled({"\tCOM7\t3\t555", kNothingInFront}));
        EXPECT_EQ(notepad.Text(), before);
        ::ShowWindow(notepad.Window(), SW_RESTORE);
    }
}

}  // namespace
