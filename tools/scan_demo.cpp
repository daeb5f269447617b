// The main job, shown: Velorin resident on COM5, Wine's notepad in front, and a simulated
// scanner on the far end of the port (COM6) sending a few codes. Prints what notepad then holds,
// then opens the tray menu, the settings window and its details page as a user does.
//   scan_demo.exe FOLDER     FOLDER holds Velorin.exe; a Velorin.ini for COM5 is written there,
//                            and four pictures of the screen: notepad.bmp (the codes typed),
//                            tray-menu.bmp (Velorin's tray menu open), settings.bmp (the settings
//                            window opened from it, with one more code in its receive box),
//                            details.bmp (the details page its 詳細設定… button opens).
// Exit code 0 when notepad holds exactly the expected text and every step showed.

#include "child_process.h"
#include "notepad.h"
#include "platform/unique_handle.h"
#include "screen_picture.h"
#include "velorin_app.h"
#include "wait.h"
#include "window_search.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Code {
    const char* shown;  // for the listing, UTF-8
    std::string bytes;  // what the scanner sends (Shift-JIS)
};

// Where the windows stand, so that none covers another: the tray (Wine's stand-alone tray
// window at the top left) with its menu below the icon, notepad under them, the settings window
// in the centre of the 1280 x 1024 screen where Velorin puts it.
constexpr RECT kNotepadPlace{0, 110, 420, 390};

// The part of the screen that shows the windows of these processes and the tray, so the picture
// holds what the user sees and not the empty screen around it.
RECT ShownPart(const std::vector<DWORD>& processes) {
    RECT part{};
    testkit::FirstTopWindow([&](HWND window) {
        bool ours = testkit::ClassIs(window, L"__winex11_standalone_tray");
        for (DWORD process : processes) ours = ours || testkit::ProcessOf(window) == process;
        RECT bounds;
        if (ours && ::IsWindowVisible(window) && ::GetWindowRect(window, &bounds)) ::UnionRect(&part, &part, &bounds);
        return false;
    });
    return part;
}

void SavePicture(const std::wstring& path, const std::vector<DWORD>& processes) {
    ::Sleep(500);  // let every window finish painting
    if (!testkit::SaveScreenPicture(path, ShownPart(processes))) throw std::runtime_error("cannot save a picture");
}

// A right click on Velorin's icon in the tray, as a user gives it.
void RightClickTrayIcon() {
    HWND icon = nullptr;
    HWND tray = ::FindWindowW(L"__winex11_standalone_tray", nullptr);
    if (tray) icon = ::FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr);
    if (!icon) throw std::runtime_error("Velorin's tray icon is not shown");
    RECT bounds;
    ::GetWindowRect(icon, &bounds);
    ::SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    INPUT clicks[2]{};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
}

void Send(HANDLE port, const Code& code) {
    DWORD written = 0;
    ::WriteFile(port, code.bytes.data(), static_cast<DWORD>(code.bytes.size()), &written, nullptr);
    std::printf("  %s\n", code.shown);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: scan_demo FOLDER\n", stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    const Code codes[] = {
        {"4901234567894<CR>", "4901234567894\r"},
        {"A-1234{TAB}56<CR>", "A-1234{TAB}56\r"},
        {"バーコード (Shift-JIS)<CR>", "\x83\x6F\x81\x5B\x83\x52\x81\x5B\x83\x68\r"},
    };
    const std::string expected = "4901234567894\r\nA-1234\t56\r\nバーコード\r\n";
    try {
        std::ofstream((folder + L"\\Velorin.ini").c_str(), std::ios::binary) << "[COMPORT]\r\nPortNo=5\r\n";
        testkit::Notepad notepad;
        ::MoveWindow(notepad.Window(), kNotepadPlace.left, kNotepadPlace.top, kNotepadPlace.right - kNotepadPlace.left,
                     kNotepadPlace.bottom - kNotepadPlace.top, TRUE);
        if (!notepad.BringToFront()) throw std::runtime_error("notepad did not come to the front");
        // COM5 listed among the machine's serial ports, as the reader's own port would be.
        const testkit::SerialDeviceMapEntries ports({5});
        testkit::ChildProcess velorin(L"\"" + folder + L"\\Velorin.exe\"");
        HWND settings = nullptr;
        if (!testkit::WaitUntil([&] { return (settings = ::FindWindowW(L"TfrmMain", nullptr)) != nullptr; }))
            throw std::runtime_error("Velorin did not start");
        const std::vector<DWORD> shown{velorin.Id(), testkit::ProcessOf(notepad.Window())};

        plat::UniqueFileHandle scanner(
            ::CreateFileA("\\\\.\\COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!scanner) throw std::runtime_error("the scanner's port COM6 cannot be opened");
        std::printf("Velorin is resident on COM5; the scanner sends on COM6:\n");
        for (const Code& code : codes) {
            Send(scanner.get(), code);
            ::Sleep(1500);
        }
        const bool same = notepad.WaitForText(expected);
        std::printf("notepad holds:\n%s%s\n", notepad.Text().c_str(), same ? "(as expected)" : "(NOT as expected)");
        SavePicture(folder + L"\\notepad.bmp", shown);

        // The user right-clicks the icon and picks 設定画面表示.
        RightClickTrayIcon();
        HWND menu = velorin.WaitForTopWindow(L"#32768", std::chrono::seconds(5));
        if (!menu) throw std::runtime_error("the tray menu did not open");
        // Home highlights the first item whether or not the pointer already lit one.
        ::PostMessageW(menu, WM_KEYDOWN, VK_HOME, 1);
        SavePicture(folder + L"\\tray-menu.bmp", shown);
        ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
        if (!testkit::WaitUntil([&] { return ::IsWindowVisible(settings) != FALSE; }))
            throw std::runtime_error("the settings window did not show");
        // Showing it the first time re-opens the port; what comes meanwhile is not received.
        ::Sleep(1000);
        std::printf("the settings window is shown; the scanner sends on COM6:\n");
        Send(scanner.get(), {"4901234567894<CR> (into the receive box)", "4901234567894\r"});
        if (!testkit::WaitUntil([&] { return testkit::ChildTexts(settings, L"Edit") == std::vector<std::string>{"4901234567894\r\n"}; }))
            throw std::runtime_error("the receive box did not show the code");
        SavePicture(folder + L"\\settings.bmp", shown);

        // 詳細設定…: the page alone in its picture, over the settings window.
        HWND detailsButton = nullptr;
        testkit::ForEachChild(settings, [&](HWND child) {
            wchar_t caption[32] = {};
            ::GetWindowTextW(child, caption, 32);
            if (std::wstring(caption) == L"詳細設定…") detailsButton = child;
        });
        if (!detailsButton) throw std::runtime_error("the settings window has no 詳細設定… button");
        ::PostMessageW(detailsButton, BM_CLICK, 0, 0);
        HWND details = velorin.WaitForTopWindow(L"TfrmDetails", std::chrono::seconds(10));
        if (!details) throw std::runtime_error("the details page did not show");
        ::Sleep(500);
        RECT page{};
        ::GetWindowRect(details, &page);
        if (!testkit::SaveScreenPicture(folder + L"\\details.bmp", page)) throw std::runtime_error("cannot save a picture");
        ::PostMessageW(details, WM_CLOSE, 0, 0);
        testkit::WaitUntil([&] { return ::IsWindowVisible(details) == FALSE; });

        // Its close box takes Velorin back to the tray; closing the hidden window ends it.
        ::PostMessageW(settings, WM_CLOSE, 0, 0);
        testkit::WaitUntil([&] { return ::IsWindowVisible(settings) == FALSE; });
        ::PostMessageW(settings, WM_CLOSE, 0, 0);
        velorin.WaitForExit(std::chrono::seconds(20));
        return same ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo failed: %s\n", error.what());
        return 1;
    }
}
