// The tray icon in Wine's notification area: adding, double click, the popup menu, and errors
// of its handlers.

#include "platform/tray_icon.h"

#include "message_box_closer.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>

namespace plat {
namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        tray.SetIcon(::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION)));
        ASSERT_NO_THROW(tray.SetActive(true));
    }
    // What the shell sends when the user does something with the icon.
    void Notify(UINT mouseMessage) {
        ::SendMessageW(tray.NotifyWindow(), TTrayIcon::kCallbackMessage, 1, mouseMessage);
    }
    // The right button's menu, and `keys` pressed in it once it is up, as a user does. False when
    // the menu did not show.
    bool OpenMenuAndPress(std::initializer_list<WPARAM> keys) {
        std::atomic<bool> pressed{false};
        std::thread user([&] {
            HWND popup = nullptr;
            testkit::WaitUntil([&] { return (popup = ::FindWindowW(L"#32768", nullptr)) && ::IsWindowVisible(popup); });
            if (!popup) return;
            for (WPARAM key : keys) {
                ::PostMessageW(popup, WM_KEYDOWN, key, 1);
                ::Sleep(50);
            }
            pressed = true;
        });
        Notify(WM_RBUTTONUP);
        user.join();
        return pressed;
    }

    TTrayIcon tray;
};

TEST_F(TrayIconTest, DoubleClickRunsItsHandlerAndLeftClickNothing) {
    int doubleClicks = 0;
    tray.OnDblClick = [&] { ++doubleClicks; };
    Notify(WM_LBUTTONUP);
    Notify(WM_LBUTTONDOWN);
    EXPECT_EQ(doubleClicks, 0);
    Notify(WM_LBUTTONDBLCLK);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(tray.Active());
}

TEST_F(TrayIconTest, RightButtonShowsTheMenuAndRunsTheChosenItem) {
    TPopupMenu menu;
    int chosen = -1;
    menu.Add("設定画面表示", {}, [&] { chosen = 0; });
    menu.Add("常駐終了", {}, [&] { chosen = 1; });
    tray.SetPopupMenu(&menu);

    // Picks the second item with the keyboard once the menu is up.
    ASSERT_TRUE(OpenMenuAndPress({VK_DOWN, VK_DOWN, VK_RETURN})) << "the menu did not show";
    EXPECT_EQ(chosen, 1);
}

// An item hidden is left out: the keys walk the items shown, and the index is among all.
TEST_F(TrayIconTest, AHiddenItemIsLeftOutOfTheMenu) {
    TPopupMenu menu;
    int chosen = -1;
    menu.Add("設定画面表示", {}, [&] { chosen = 0; });
    const size_t log = menu.Add("ログを開く", {}, [&] { chosen = 1; });
    menu.Add("常駐終了", {}, [&] { chosen = 2; });
    menu.SetVisible(log, false);
    tray.SetPopupMenu(&menu);
    ASSERT_TRUE(OpenMenuAndPress({VK_DOWN, VK_DOWN, VK_RETURN})) << "the menu did not show";
    EXPECT_EQ(chosen, 2);
}

TEST_F(TrayIconTest, AnErrorInAHandlerGoesToTheDefaultErrorDisplay) {
    Application.SetTitle("Velorin");
    tray.OnDblClick = [] { throw Exception("ポートをオープンできませんでした"); };
    testkit::MessageBoxCloser closer;
    Notify(WM_LBUTTONDBLCLK);
    ASSERT_TRUE(closer.Closed());
    EXPECT_EQ(closer.Text(), "ポートをオープンできませんでした");
    EXPECT_EQ(closer.Caption(), "Velorin");
}

TEST_F(TrayIconTest, CanBeRemovedAndAddedAgain) {
    tray.SetActive(false);
    EXPECT_FALSE(tray.Active());
    EXPECT_NO_THROW(tray.SetActive(true));
    EXPECT_TRUE(tray.Active());
}

}  // namespace
}  // namespace plat
