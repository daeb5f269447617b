// Brisquet.exe driven from outside, as a user would: its window's layout, the three buttons, the
// message boxes it shows, and what lands in the Wine user's Startup folder.

#include "caption_fit.h"
#include "child_process.h"
#include "platform/com.h"
#include "platform/text.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <string>

namespace {

const char* const kRegisteredText = "スタートアップに登録しました...\r次のＰＣ立ち上げから自動実行されます。";
const char* const kRemovedText = "スタートアップの登録を解除しました...";

std::wstring StartupFolder() {
    wchar_t path[MAX_PATH] = {};
    EXPECT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, path));
    return path;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return std::wstring(text, copied);
}

// The target the shell reads back from a shortcut file.
std::wstring LinkTarget(const std::wstring& file) {
    plat::ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return L"?";
    if (FAILED(link.As<IPersistFile>()->Load(file.c_str(), STGM_READ))) return L"?";
    wchar_t path[MAX_PATH] = {};
    link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
    return path;
}

bool MakeLink(const std::wstring& target, const std::wstring& file) {
    plat::ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return false;
    link->SetPath(target.c_str());
    return link.As<IPersistFile>()->Save(file.c_str(), TRUE) == S_OK;
}

// A copy of Brisquet.exe in a folder of its own, so each test chooses where "Brisquet's folder" is.
class Installation {
public:
    Installation() : folder_(L"brisquet-install") {
        const std::wstring built = testkit::ProgramsFolder() + L"Brisquet.exe";
        if (!::CopyFileW(built.c_str(), Exe().c_str(), FALSE)) ADD_FAILURE() << "cannot copy Brisquet.exe";
    }
    std::wstring Exe() const { return folder_ / L"Brisquet.exe"; }
    std::wstring Velorin() const { return folder_ / L"Velorin.exe"; }
    const std::wstring& Folder() const { return folder_.Path(); }

private:
    testkit::TempFolder folder_;
};

struct ShownBox {
    std::string caption;
    std::string text;
};

// One run of Brisquet: its window, its buttons, the boxes it shows.
class Brisquet {
public:
    explicit Brisquet(const Installation& installation) : process_(L"\"" + installation.Exe() + L"\"") {
        window_ = process_.WaitForTopWindow(L"TMainForm");
        if (!window_) ADD_FAILURE() << "Brisquet shows no window";
    }

    HWND Window() const { return window_; }
    const testkit::ChildProcess& Process() const { return process_; }
    HWND Button(const wchar_t* caption) const { return ::FindWindowExW(window_, nullptr, L"Button", caption); }
    bool Visible() const { return ::IsWindowVisible(window_); }

    // A click as the button reports it to its window; posted, since the handler waits for the
    // user to answer its message box.
    void Click(const wchar_t* caption) const {
        HWND button = Button(caption);
        ASSERT_NE(button, nullptr) << plat::WideToUtf8(caption);
        ::PostMessageW(window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
    }
    void CloseBox() const { ::PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0); }

    // Waits for Brisquet's message box, reads it and presses OK.
    ShownBox AnswerBox() const {
        HWND box = process_.WaitForTopWindow(L"#32770");
        if (!box) {
            ADD_FAILURE() << "no message box";
            return {};
        }
        ShownBox shown{plat::WideToUtf8(WindowText(box)), plat::WideToUtf8(WindowText(::GetDlgItem(box, 0xFFFF)))};
        // The box is in sight, not behind the stay-on-top window it was shown over.
        RECT bounds;
        ::GetWindowRect(box, &bounds);
        const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        EXPECT_TRUE(testkit::WaitUntil([&] { return ::GetAncestor(::WindowFromPoint(middle), GA_ROOT) == box; },
                                       std::chrono::seconds(5)))
            << "the box is hidden";
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return shown;
    }

    bool Ended() { return process_.WaitForExit(std::chrono::seconds(20)) == 0; }
    bool StillRunning() { return process_.WaitForExit(std::chrono::milliseconds(0)) == STILL_ACTIVE; }

private:
    testkit::ChildProcess process_;
    HWND window_ = nullptr;
};

class RegistrationWindow : public testing::Test {
protected:
    void SetUp() override {
        startup_ = StartupFolder();
        testkit::DeleteTree(startup_);
        ASSERT_TRUE(::CreateDirectoryW(startup_.c_str(), nullptr));
    }
    void TearDown() override {
        testkit::DeleteTree(startup_);
        ::CreateDirectoryW(startup_.c_str(), nullptr);
    }

    std::wstring Shortcut() const { return startup_ + L"\\Velorin.lnk"; }
    std::wstring Listing() const { return testkit::ListNames(startup_); }

    // One run that clicks `button` and answers the box; returns its text.
    std::string Run(const Installation& installation, const wchar_t* button) {
        Brisquet brisquet(installation);
        brisquet.Click(button);
        const ShownBox box = brisquet.AnswerBox();
        EXPECT_EQ(box.caption, "Brisquet");
        EXPECT_TRUE(brisquet.Ended());
        return box.text;
    }

    plat::ComApartment com_;
    std::wstring startup_;
};

TEST_F(RegistrationWindow, LaysOutItsControlsAsDesigned) {
    Installation installation;
    Brisquet brisquet(installation);
    HWND window = brisquet.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(window), L"スタートアップ登録・解除ツール");

    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    RECT client;
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 408);
    EXPECT_EQ(client.bottom, 294);
    RECT frame;
    ::GetWindowRect(window, &frame);
    EXPECT_NEAR((frame.left + frame.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    struct Control {
        const wchar_t* className;
        const wchar_t* text;
        RECT bounds;  // left, top, right, bottom in the client area; 0 where the caption decides
    };
    // The labels size themselves to their captions (a wrapped one keeps its width).
    static const Control kControls[] = {
        {L"Static", L"Velorinをスタートアップに登録/解除します。", {24, 32, 0, 0}},
        {L"Static", L"Velorin.exeとこのツールは同じ所にないと正しく登録が出来ません。", {18, 67, 386, 0}},
        {L"Static", L"登録後はプログラムファイルを現在の位置から移動させないようにしてください。", {18, 107, 386, 0}},
        {L"Button", L"登録", {42, 200, 127, 225}},
        {L"Button", L"解除", {160, 200, 245, 225}},
        {L"Button", L"ｷｬﾝｾﾙ", {278, 200, 363, 225}},
        {L"Static", L"2017/09/07", {143, 281, 0, 0}},
    };
    for (const Control& control : kControls) {
        SCOPED_TRACE(plat::WideToUtf8(control.text));
        HWND child = ::FindWindowExW(window, nullptr, control.className, control.text);
        ASSERT_NE(child, nullptr);
        RECT bounds;
        ::GetWindowRect(child, &bounds);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
        for (auto side : {&RECT::left, &RECT::top, &RECT::right, &RECT::bottom}) {
            if (control.bounds.*side) {
                EXPECT_EQ(bounds.*side, control.bounds.*side);
            }
        }
    }

    // Keyboard order 登録, ｷｬﾝｾﾙ, 解除, whatever the order on screen; the labels take no focus.
    HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
    EXPECT_EQ(first, brisquet.Button(L"登録"));
    HWND second = ::GetNextDlgTabItem(window, first, FALSE);
    EXPECT_EQ(second, brisquet.Button(L"ｷｬﾝｾﾙ"));
    HWND third = ::GetNextDlgTabItem(window, second, FALSE);
    EXPECT_EQ(third, brisquet.Button(L"解除"));
    EXPECT_EQ(::GetNextDlgTabItem(window, third, FALSE), first);

    brisquet.Click(L"ｷｬﾝｾﾙ");
    EXPECT_TRUE(brisquet.Ended());
}

// Every caption is whole in the font the window really got: labels, and the buttons too.
TEST_F(RegistrationWindow, EveryCaptionIsWhole) {
    Installation installation;
    Brisquet brisquet(installation);
    ASSERT_NE(brisquet.Window(), nullptr);
    const std::vector<testkit::CaptionFit> fits = testkit::MeasureCaptionsOf(brisquet.Window());
    EXPECT_EQ(fits.size(), 7u) << "four labels and three buttons";
    for (const testkit::CaptionFit& fit : fits) EXPECT_TRUE(fit.Fits()) << testkit::Describe(fit);
    brisquet.Click(L"ｷｬﾝｾﾙ");
    EXPECT_TRUE(brisquet.Ended());
}

// The display's DPI as Wine gives it to programs started from now on; restored when done.
class DisplayDpi {
public:
    explicit DisplayDpi(DWORD dpi) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, key_.put(), nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot open the desktop settings";
            return;
        }
        DWORD size = sizeof old_;
        hadOld_ = ::RegQueryValueExW(key_.get(), L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_),
                                     &size) == ERROR_SUCCESS;
        ::RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~DisplayDpi() {
        if (!key_) return;
        if (hadOld_) {
            ::RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
        } else {
            ::RegDeleteValueW(key_.get(), L"LogPixels");
        }
    }

private:
    plat::UniqueRegKey key_;
    DWORD old_ = 0;
    bool hadOld_ = false;
};

TEST_F(RegistrationWindow, ScalesItsLayoutWithTheDisplayDpi) {
    Installation installation;
    const DisplayDpi dpi(144);
    Brisquet brisquet(installation);
    ASSERT_NE(brisquet.Window(), nullptr);
    RECT client;
    ::GetClientRect(brisquet.Window(), &client);
    EXPECT_EQ(client.right, 612);
    EXPECT_EQ(client.bottom, 441);
    RECT button;
    ::GetWindowRect(brisquet.Button(L"ｷｬﾝｾﾙ"), &button);
    ::MapWindowPoints(nullptr, brisquet.Window(), reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, 417);
    EXPECT_EQ(button.top, 300);
    EXPECT_EQ(button.right, 545);  // 85 and 25 scale to 127.5 and 37.5, rounded up
    EXPECT_EQ(button.bottom, 338);
    brisquet.Click(L"ｷｬﾝｾﾙ");
    EXPECT_TRUE(brisquet.Ended());
}

TEST_F(RegistrationWindow, RegisteringWritesVelorinLnkPointingBesideBrisquet) {
    Installation installation;
    EXPECT_EQ(Run(installation, L"登録"), kRegisteredText);
    EXPECT_EQ(Listing(), L"Velorin.lnk");
    EXPECT_EQ(LinkTarget(Shortcut()), installation.Velorin());

    // Again: still one shortcut, rewritten.
    ASSERT_TRUE(::DeleteFileW(Shortcut().c_str()));
    ASSERT_TRUE(MakeLink(L"C:\\Stale\\Velorin.exe", Shortcut()));
    EXPECT_EQ(Run(installation, L"登録"), kRegisteredText);
    EXPECT_EQ(Listing(), L"Velorin.lnk");
    EXPECT_EQ(LinkTarget(Shortcut()), installation.Velorin());
}

TEST_F(RegistrationWindow, RemovingDeletesOnlyTheShortcutToVelorinBesideBrisquet) {
    Installation installation;
    // Registered under another name; an unrelated shortcut stays.
    ASSERT_TRUE(MakeLink(installation.Velorin(), startup_ + L"\\ウェッジ.lnk"));
    ASSERT_TRUE(MakeLink(L"C:\\Tools\\Other.exe", startup_ + L"\\Other.lnk"));
    EXPECT_EQ(Run(installation, L"解除"), kRemovedText);
    EXPECT_EQ(Listing(), L"Other.lnk");

    // Nothing registered: nothing deleted, the same message.
    EXPECT_EQ(Run(installation, L"解除"), kRemovedText);
    EXPECT_EQ(Listing(), L"Other.lnk");
}

TEST_F(RegistrationWindow, AfterAMoveRemovalMissesTheOldShortcutAndRegisteringReplacesIt) {
    Installation oldPlace;
    Installation newPlace;
    EXPECT_EQ(Run(oldPlace, L"登録"), kRegisteredText);
    EXPECT_EQ(Run(newPlace, L"解除"), kRemovedText);
    EXPECT_EQ(Listing(), L"Velorin.lnk");
    EXPECT_EQ(LinkTarget(Shortcut()), oldPlace.Velorin());

    EXPECT_EQ(Run(newPlace, L"登録"), kRegisteredText);
    EXPECT_EQ(Listing(), L"Velorin.lnk");
    EXPECT_EQ(LinkTarget(Shortcut()), newPlace.Velorin());
}

TEST_F(RegistrationWindow, CancelAndTheCloseBoxTouchNothing) {
    Installation installation;
    ASSERT_TRUE(MakeLink(L"C:\\Stale\\Velorin.exe", Shortcut()));
    {
        Brisquet brisquet(installation);
        brisquet.Click(L"ｷｬﾝｾﾙ");
        EXPECT_TRUE(brisquet.Ended());
    }
    {
        Brisquet brisquet(installation);
        brisquet.CloseBox();
        EXPECT_TRUE(brisquet.Ended());
    }
    EXPECT_EQ(Listing(), L"Velorin.lnk");
    EXPECT_EQ(LinkTarget(Shortcut()), L"C:\\Stale\\Velorin.exe");
}

TEST_F(RegistrationWindow, FailuresShowTheErrorAndKeepTheWindowOpen) {
    Installation installation;
    Brisquet brisquet(installation);
    // What the user sees for each button and failure; the window stays for another try.
    auto expectError = [&](const wchar_t* button, const char* text) {
        SCOPED_TRACE(plat::WideToUtf8(button));
        brisquet.Click(button);
        const ShownBox box = brisquet.AnswerBox();
        EXPECT_EQ(box.caption, "Brisquet");
        EXPECT_EQ(box.text, text);
        EXPECT_TRUE(testkit::WaitUntil([&] { return !brisquet.Process().FindTopWindow(L"#32770"); }));
        EXPECT_TRUE(brisquet.StillRunning());
        EXPECT_TRUE(brisquet.Visible());
        // It stepped out of the topmost band for the box only.
        EXPECT_TRUE(testkit::WaitUntil(
            [&] { return (::GetWindowLongPtrW(brisquet.Window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
    };

    // A folder named Velorin.lnk cannot be replaced by the shortcut; a read-only registration
    // under another name cannot be deleted.
    ASSERT_TRUE(::CreateDirectoryW(Shortcut().c_str(), nullptr));
    expectError(L"登録", "スタートアップに登録できませんでした。");
    const std::wstring readOnly = startup_ + L"\\ウェッジ.lnk";
    ASSERT_TRUE(MakeLink(installation.Velorin(), readOnly));
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    expectError(L"解除", "スタートアップの登録を解除できませんでした。");
    EXPECT_EQ(Listing(), L"Velorin.lnk|ウェッジ.lnk");

    // No Startup folder at all.
    testkit::DeleteTree(startup_);
    expectError(L"登録", "スタートアップフォルダが見つかりません。");
    expectError(L"解除", "スタートアップフォルダが見つかりません。");
    EXPECT_EQ(::GetFileAttributesW(startup_.c_str()), INVALID_FILE_ATTRIBUTES);

    brisquet.Click(L"ｷｬﾝｾﾙ");
    EXPECT_TRUE(brisquet.Ended());
}

}  // namespace
