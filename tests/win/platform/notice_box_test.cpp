// A notice over another program's window: shown above it without taking the front or the
// keyboard focus, and answered with a real click on its OK, after which that program still has
// both. A standard button would have taken the focus when pressed, and its window with it.

#include "platform/notice_box.h"

#include "notepad.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace plat {
namespace {

HWND FocusOfThreadOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Handles this thread's messages until `done` holds or the time is up.
template <typename Done>
bool PumpUntil(Done done) {
    return testkit::WaitUntil([&] {
        Application.ProcessMessages();
        return done();
    });
}

void ClickAt(const POINT& point) {
    ::SetCursorPos(point.x, point.y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
}

TEST(NoticeBox, ShowsAboveAnotherProgramWithoutTakingItsKeysAndGoesWithAClick) {
    testkit::Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ASSERT_TRUE(testkit::WaitUntil([&] { return FocusOfThreadOf(notepad.Window()) == notepad.Edit(); }));

    const HWND box = ShowNotice("読み取ったデータを入力できませんでした。", "エラー", TMsgDlgType::mtError);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(NoticesShown(), 1);
    Application.ProcessMessages();
    EXPECT_TRUE(::IsWindowVisible(box));
    EXPECT_NE(::GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    wchar_t text[128] = {};
    ::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 128);
    EXPECT_EQ(WideToUtf8(text), "読み取ったデータを入力できませんでした。");
    EXPECT_EQ(::GetForegroundWindow(), notepad.Window());
    EXPECT_EQ(FocusOfThreadOf(notepad.Window()), notepad.Edit());

    // A second one lies below and to the right of the first, so both can be read.
    const HWND second = ShowNotice("2", "エラー", TMsgDlgType::mtError);
    RECT first{}, next{};
    ::GetWindowRect(box, &first);
    ::GetWindowRect(second, &next);
    EXPECT_GT(next.top, first.top);
    ::PostMessageW(second, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(second); }));

    // Clicked where its OK is, with the mouse: gone, and notepad keeps the front and its focus.
    RECT ok{};
    ::GetWindowRect(::GetDlgItem(box, IDOK), &ok);
    ClickAt({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(box); })) << "the click did not answer the box";
    EXPECT_EQ(NoticesShown(), 0);
    EXPECT_EQ(::GetForegroundWindow(), notepad.Window());
    EXPECT_EQ(FocusOfThreadOf(notepad.Window()), notepad.Edit());
}

// However many are shown, no more than the bound are up: the oldest makes room for the newest.
// One updated in place keeps where it stands and says its new text.
// (A bound of 2: each window gone costs some 2 s under Wine here, without a window manager.)
TEST(NoticeBox, AtMostTheBoundAreUpAndOneIsUpdatedInPlace) {
    SetMostNotices(2);
    std::vector<HWND> shown;
    for (int i = 0; i < 3; ++i) {
        shown.push_back(ShowNotice("notice " + std::to_string(i), "エラー", TMsgDlgType::mtError));
        ASSERT_NE(shown.back(), nullptr) << i;
    }
    SetMostNotices(kMostNotices);
    EXPECT_EQ(NoticesShown(), 2);
    EXPECT_FALSE(NoticeUp(shown.front()));
    EXPECT_FALSE(::IsWindow(shown.front()));
    EXPECT_TRUE(NoticeUp(shown.back()));

    const HWND box = shown.back();
    RECT before{}, after{};
    ::GetWindowRect(box, &before);
    ASSERT_TRUE(UpdateNotice(box, "読み取ったデータを入力できませんでした (12 件)。\r\n受信データ: 4901234567894"));
    ::GetWindowRect(box, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    wchar_t text[256] = {};
    ::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 256);
    EXPECT_EQ(WideToUtf8(text), "読み取ったデータを入力できませんでした (12 件)。\r\n受信データ: 4901234567894");
    EXPECT_NE(::GetDlgItem(box, IDOK), nullptr);
    EXPECT_FALSE(UpdateNotice(shown.front(), "gone"));
    for (const HWND each : shown) {
        if (NoticeUp(each)) ::PostMessageW(each, WM_COMMAND, IDOK, 0);
    }
    EXPECT_TRUE(PumpUntil([] { return NoticesShown() == 0; }));
}

// A resident program's default error display: a notice while its loop runs.
TEST(NoticeBox, TheDefaultErrorDisplayIsANoticeWhenAskedFor) {
    Application.SetErrorsAsNotices(true);
    try {
        throw EConvertError("'x' は整数ではありません");
    } catch (...) {
        Application.HandleException();
    }
    Application.SetErrorsAsNotices(false);
    ASSERT_EQ(NoticesShown(), 1);
    const HWND box = ::FindWindowW(L"#32770", Utf8ToWide(Application.Title()).c_str());
    ASSERT_NE(box, nullptr);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([] { return NoticesShown() == 0; }));
}

}  // namespace
}  // namespace plat
