// Velorin end to end: the real program in a folder of its own with its own Velorin.ini, a socat
// pty pair linked as COM5 <-> COM6 (the scanner writes to COM6), and Wine's notepad as the
// application that has the focus.

#include "child_process.h"
#include "notepad.h"
#include "platform/text.h"
#include "platform/unique_handle.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct AnsweredBox {
    bool shown = false;
    std::string caption;  // UTF-8
    std::string text;
};

// Waits for a message box of `process`, reads it and presses OK.
AnsweredBox AnswerMessageBox(const testkit::ChildProcess& process) {
    AnsweredBox box;
    HWND dialog = process.WaitForTopWindow(L"#32770", std::chrono::seconds(15));
    if (!dialog) return box;
    wchar_t text[2048] = {};
    ::GetWindowTextW(dialog, text, 2048);
    box.caption = plat::WideToUtf8(text);
    text[0] = L'\0';
    ::GetWindowTextW(::GetDlgItem(dialog, 0xFFFF), text, 2048);
    box.text = plat::WideToUtf8(text);
    box.shown = true;
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return box;
}

// The scanner: writes to the far end of Velorin's port.
class Scanner {
public:
    explicit Scanner(const char* device = "\\\\.\\COM6")
        : port_(::CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    bool Ready() const { return static_cast<bool>(port_); }
    bool Send(const std::string& bytes) {
        DWORD written = 0;
        return ::WriteFile(port_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

private:
    plat::UniqueFileHandle port_;
};

class VelorinTest : public ::testing::Test {
protected:
    // Velorin.exe and the given settings file in a fresh folder.
    void Install(const std::string& ini) {
        ASSERT_TRUE(::CopyFileW((testkit::ExecutableFolder() + L"Velorin.exe").c_str(), (folder / L"Velorin.exe").c_str(),
                                FALSE));
        if (!ini.empty()) std::ofstream((folder / L"Velorin.ini").c_str(), std::ios::binary) << ini;
    }
    testkit::ChildProcess Start() { return testkit::ChildProcess(L"\"" + (folder / L"Velorin.exe") + L"\""); }
    std::string SettingsFile() const {
        std::ifstream file((folder / L"Velorin.ini").c_str(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The tray icon exists when the shell accepts a change to it. The icon belongs to one of
    // Velorin's hidden windows.
    static bool HasTrayIcon(DWORD processId) { return TrayWindow(processId) != nullptr; }
    // The hidden window that receives the tray icon's notifications.
    static HWND TrayWindow(DWORD processId) {
        struct Search {
            DWORD pid;
            HWND found;
        } search{processId, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(window, &pid);
                NOTIFYICONDATAW data{};
                data.cbSize = sizeof data;
                data.hWnd = window;
                data.uID = 1;
                if (pid == s->pid && ::Shell_NotifyIconW(NIM_MODIFY, &data)) s->found = window;
                return s->found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static HWND MainWindow(const testkit::ChildProcess& process) {
        HWND found = nullptr;
        testkit::WaitUntil([&] { return (found = ::FindWindowW(L"TfrmMain", nullptr)) != nullptr; });
        DWORD pid = 0;
        ::GetWindowThreadProcessId(found, &pid);
        return pid == process.Id() ? found : nullptr;
    }

    // Shows the settings window as a user does, with a double click on the tray icon. Null when
    // the window, the icon or the showing does not come.
    static HWND ShowSettingsWindow(const testkit::ChildProcess& velorin) {
        HWND window = MainWindow(velorin);
        HWND tray = nullptr;
        if (!window || !testkit::WaitUntil([&] { return (tray = TrayWindow(velorin.Id())) != nullptr; })) return nullptr;
        ::SendMessageW(tray, WM_APP + 0x7A, 1, WM_LBUTTONDBLCLK);
        return testkit::WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }) ? window : nullptr;
    }

    testkit::TempFolder folder{L"velorin-e2e"};
};

TEST_F(VelorinTest, TypesScannedCodesIntoTheFocusedApplication) {
    Install("[COMPORT]\r\nPortNo=5\r\n");
    testkit::Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    testkit::ChildProcess velorin = Start();
    HWND window = MainWindow(velorin);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    ASSERT_TRUE(testkit::WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));

    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());
    std::string expected;
    struct Code {
        std::string bytes;  // as the scanner sends them (Shift-JIS)
        std::string text;   // what notepad then shows (UTF-8)
    };
    const Code codes[] = {
        {"4901234567894\r", "4901234567894\r\n"},
        {"+abc{TAB}x\r", "Abc\tx\r\n"},
        {"\x8A\xBF\x8E\x9A\xB1\r", "漢字ｱ\r\n"},
    };
    for (const Code& code : codes) {
        ASSERT_TRUE(scanner.Send(code.bytes));
        expected += code.text;
        EXPECT_TRUE(notepad.WaitForText(expected)) << "after '" << code.bytes << "' notepad holds '" << notepad.Text() << "'";
    }

    // Closing the hidden window ends the program, which writes all eight keys.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    const std::string settings = SettingsFile();
    for (const char* line : {"PortNo=5", "BitRate=9600", "CharSize=8", "ParityBit=0", "StopBit=0", "FlowControl=5",
                             "Add_LF=0", "Add_CR=0"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

TEST_F(VelorinTest, ABadCountIsShownAndTheNextCodeIsTypedNormally) {
    Install("[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_CR=1\r\n");
    testkit::Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    testkit::ChildProcess velorin = Start();
    ASSERT_NE(MainWindow(velorin), nullptr);
    ASSERT_TRUE(testkit::WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));

    Scanner scanner;
    ASSERT_TRUE(scanner.Send("12{TAB x}34"));
    const AnsweredBox box = AnswerMessageBox(velorin);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "'x' は整数ではありません");
    EXPECT_EQ(box.caption, "Velorin");
    ASSERT_TRUE(notepad.BringToFront());
    ASSERT_TRUE(scanner.Send("56"));
    EXPECT_TRUE(notepad.WaitForText("1256\r\n")) << notepad.Text();
}

TEST_F(VelorinTest, AMissingPortIsReportedAndVelorinStaysResident) {
    Install("[COMPORT]\r\nPortNo=9\r\n");
    testkit::ChildProcess velorin = Start();
    const AnsweredBox box = AnswerMessageBox(velorin);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.caption, "PortOpenError!!(Line:248)");
    EXPECT_EQ(box.text.rfind("COM9 ポートは現在存在しません。\r", 0), 0u) << box.text;
    EXPECT_TRUE(testkit::WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(500)), static_cast<DWORD>(STILL_ACTIVE));
}

// The texts of a window's child controls of one class, in creation order (for a drop-down
// list, its selected item).
std::vector<std::string> ChildTexts(HWND window, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        std::vector<std::string> texts;
    } search{className, {}};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t name[32] = {}, text[512] = {};
            ::GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, s->className) != 0) return TRUE;
            // GetWindowText does not ask a control of another process for its text; messages do.
            if (lstrcmpiW(name, L"ComboBox") == 0) {
                const LRESULT index = ::SendMessageW(child, CB_GETCURSEL, 0, 0);
                if (index != CB_ERR) ::SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
            } else {
                ::SendMessageW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
            }
            s->texts.push_back(plat::WideToUtf8(text));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.texts;
}

HWND ChildWithText(HWND window, const std::string& text) {
    struct Search {
        std::wstring text;
        HWND found;
    } search{plat::Utf8ToWide(text), nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t caption[512] = {};
            ::GetWindowTextW(child, caption, 512);
            if (s->text == caption) s->found = child;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// With VELORIN_SCREENSHOT set (a Unix path), saves the window as a 24-bit BMP there.
void SaveWindowPicture(HWND window) {
    char target[1024] = {};
    if (!::GetEnvironmentVariableA("VELORIN_SCREENSHOT", target, sizeof target)) return;
    std::string path = std::string("Z:") + target;
    for (char& c : path) if (c == '/') c = '\\';
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    if (HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
        ::SelectObject(memory, old);
        const DWORD imageSize = ((static_cast<DWORD>(width) * 3 + 3) & ~3u) * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + imageSize), 0, 0,
                              sizeof file + sizeof info.bmiHeader};
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        out.write(static_cast<const char*>(bits), imageSize);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

// COM5 and COM7 listed in the serial device map for one test, as real ports would be.
class SerialDeviceMapEntries {
public:
    SerialDeviceMapEntries() {
        ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, key_.put(), nullptr);
        for (int i = 0; i < 2; ++i) {
            ::RegSetValueExA(key_.get(), kNames[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(kPorts[i]), 5);
        }
    }
    ~SerialDeviceMapEntries() {
        for (const char* name : kNames) ::RegDeleteValueA(key_.get(), name);
    }

private:
    static constexpr const char* kNames[2] = {"\\Device\\VelorinEndToEnd5", "\\Device\\VelorinEndToEnd7"};
    static constexpr const char* kPorts[2] = {"COM5", "COM7"};
    plat::UniqueRegKey key_;
};

TEST_F(VelorinTest, TheIconShowsTheSettingsWindowWhereReceivedDataGoesToTheReceiveBox) {
    SerialDeviceMapEntries ports;
    Install("[COMPORT]\r\nPortNo=5\r\nBitRate=4800\r\nParityBit=0\r\nStopBit=2\r\nFlowControl=2\r\n"
            "[RX_DATA]\r\nAdd_CR=1\r\n");
    testkit::ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    // The six lists show the settings read from the file.
    EXPECT_EQ(ChildTexts(window, L"ComboBox"),
              (std::vector<std::string>{"COM5", "4800", "8", "なし", "2", "XON/XOFF"}));
    HWND addCR = ChildWithText(window, "CR(0DH)付加");
    ASSERT_NE(addCR, nullptr);
    EXPECT_EQ(::SendMessageW(addCR, BM_GETCHECK, 0, 0), BST_CHECKED);

    // While the window is shown, received data goes into the receive box.
    Scanner scanner;
    ASSERT_TRUE(scanner.Send("AB"));
    EXPECT_TRUE(testkit::WaitUntil([&] {
        const std::vector<std::string> boxes = ChildTexts(window, L"Edit");
        return !boxes.empty() && boxes.front() == "AB\r\n";
    })) << (ChildTexts(window, L"Edit").empty() ? "no receive box" : ChildTexts(window, L"Edit").front());
    ::Sleep(300);
    SaveWindowPicture(window);

    // The close box hides it; Velorin stays resident.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(testkit::WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(300)), static_cast<DWORD>(STILL_ACTIVE));
}

// Chooses an item of the tray menu as a user would: right button on the icon, then the keyboard.
void ChooseTrayMenuItem(const testkit::ChildProcess& velorin, HWND tray, int downPresses) {
    ::PostMessageW(tray, WM_APP + 0x7A, 1, WM_RBUTTONUP);
    HWND menu = velorin.WaitForTopWindow(L"#32768");
    ASSERT_NE(menu, nullptr) << "the tray menu did not show";
    for (int i = 0; i < downPresses; ++i) {
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 1);
        ::Sleep(50);
    }
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
}

// "常駐終了" while a long block is still being typed: typing stops, the program ends cleanly,
// its icon goes and the settings file is written.
TEST_F(VelorinTest, ExitFromTheTrayMenuEndsCleanlyEvenWhileTyping) {
    Install("[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_LF=1\r\n");
    testkit::Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    testkit::ChildProcess velorin = Start();
    HWND tray = nullptr;
    ASSERT_TRUE(testkit::WaitUntil([&] { return (tray = TrayWindow(velorin.Id())) != nullptr; }));

    Scanner scanner;
    ASSERT_TRUE(scanner.Send("{x 100000}"));  // about an hour of typing
    ASSERT_TRUE(testkit::WaitUntil([&] { return notepad.Text().size() >= 5; }));
    ChooseTrayMenuItem(velorin, tray, 2);  // the second item, 常駐終了

    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_FALSE(HasTrayIcon(velorin.Id()));
    const std::string settings = SettingsFile();
    EXPECT_NE(settings.find("Add_LF=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("FlowControl=5"), std::string::npos) << settings;
    const size_t typed = notepad.Text().size();
    ::Sleep(300);
    EXPECT_EQ(notepad.Text().size(), typed) << "typing went on after the exit";
    EXPECT_LT(typed, 100000u);
}

// Picks the item `text` of a drop-down list the way the keyboard does, so the list raises the
// same events as for a user.
bool PickItem(HWND list, const std::string& text) {
    const std::wstring wide = plat::Utf8ToWide(text);
    const LRESULT wanted = ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    const LRESULT current = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (wanted == CB_ERR || current == CB_ERR || wanted < current) return false;
    for (LRESULT i = current; i < wanted; ++i) {
        ::PostMessageW(list, WM_KEYDOWN, VK_DOWN, 1);
        ::PostMessageW(list, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    return testkit::WaitUntil([&] { return ::SendMessageW(list, CB_GETCURSEL, 0, 0) == wanted; });
}

HWND NthChild(HWND window, const wchar_t* className, size_t index) {
    struct Search {
        const wchar_t* className;
        std::vector<HWND> found;
    } search{className, {}};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t name[32] = {};
            ::GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, s->className) == 0) s->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return index < search.found.size() ? search.found[index] : nullptr;
}

TEST_F(VelorinTest, PicksInTheListsChangeThePortAtOnceAndTheCloseButtonSaves) {
    SerialDeviceMapEntries ports;
    Install("[COMPORT]\r\nPortNo=5\r\n");
    testkit::ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    // Another port: Velorin listens on COM7 at once, and what comes there shows in the box.
    ASSERT_TRUE(PickItem(NthChild(window, L"ComboBox", 0), "COM7"));
    Scanner farEnd("\\\\.\\COM8");
    ASSERT_TRUE(farEnd.Ready());
    EXPECT_TRUE(testkit::WaitUntil([&] {
        farEnd.Send("7");
        const std::vector<std::string> boxes = ChildTexts(window, L"Edit");
        return !boxes.empty() && boxes.front().find('7') != std::string::npos;
    })) << "nothing arrived on COM7";
    ASSERT_TRUE(PickItem(NthChild(window, L"ComboBox", 1), "14400"));

    // The close button re-opens the port, writes the file and hides the window.
    HWND closeButton = ChildWithText(window, "閉じてタスクトレイへ常駐");
    ASSERT_NE(closeButton, nullptr);
    ::PostMessageW(closeButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(testkit::WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));
    ASSERT_TRUE(testkit::WaitUntil([&] { return SettingsFile().find("Add_CR") != std::string::npos; }));
    const std::string settings = SettingsFile();
    for (const char* line : {"PortNo=7", "BitRate=14400", "CharSize=8", "ParityBit=0", "StopBit=0", "FlowControl=5",
                             "Add_LF=0", "Add_CR=0"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }
}

TEST_F(VelorinTest, ReloadButtonAndTheEndOfTheSession) {
    SerialDeviceMapEntries ports;
    Install("[COMPORT]\r\nPortNo=5\r\n");
    testkit::ChildProcess velorin = Start();
    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr) << "the settings window did not show";

    // The reload button (the one push button without text) lands in the port list, which then
    // shows the device list in place of the receive box.
    HWND reload = nullptr;
    for (size_t i = 0; HWND button = NthChild(window, L"Button", i); ++i) {
        if (::GetWindowTextLengthW(button) == 0) reload = button;
    }
    ASSERT_NE(reload, nullptr);
    ::PostMessageW(reload, BM_CLICK, 0, 0);
    HWND deviceList = NthChild(window, L"ListBox", 0);
    ASSERT_NE(deviceList, nullptr);
    EXPECT_TRUE(testkit::WaitUntil([&] { return ::IsWindowVisible(deviceList) != FALSE; }));
    EXPECT_EQ(ChildTexts(window, L"ComboBox").front(), "COM5");

    // The end of the session: refused once while the window is shown (it hides), then granted.
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
}

}  // namespace
