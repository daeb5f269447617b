/*
 * Drives a separate Velorin process from the outside, with files, the registry and window
 * messages. Install has to come before Start, which runs the copy in the object's own folder. The
 * other helpers find windows afresh by process ID, so they take a running ChildProcess and store
 * no handles between calls. TrayWindow is the base for the tray work: StartResident polls it as
 * the sign of readiness, and ShowSettingsWindow and ChooseTrayMenuItem imitate the icon's mouse
 * messages to the window it finds. Texts cross to the caller as UTF-8.
 */
#include "velorin_app.h"

#include "platform/text.h"
#include "wait.h"
#include "window_search.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace testkit {

VelorinApp::VelorinApp() : folder_(L"velorin-e2e") {}

bool VelorinApp::Install(const std::string& ini) {
    // FALSE lets the copy replace a Velorin.exe that an earlier Install left in the folder.
    if (!::CopyFileW((ProgramsFolder() + L"Velorin.exe").c_str(), (folder_ / L"Velorin.exe").c_str(), FALSE)) {
        return false;
    }
    // Binary mode keeps the line ends as given. An empty `ini` writes nothing, so a settings file
    // from an earlier Install stays.
    if (!ini.empty()) std::ofstream(SettingsPath().c_str(), std::ios::binary) << ini;
    return true;
}

ChildProcess VelorinApp::Start() const { return ChildProcess(L"\"" + (folder_ / L"Velorin.exe") + L"\""); }

ChildProcess VelorinApp::StartResident() const {
    ChildProcess velorin = Start();
    if (!WaitUntil([&] { return HasTrayIcon(velorin.Id()); })) throw std::runtime_error("Velorin showed no tray icon");
    return velorin;
}

std::string VelorinApp::SettingsFile() const {
    std::ifstream file(SettingsPath().c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Opens the key if it exists, else creates it as volatile, so that it does not outlast the running
// system. The handle stays in key_ because the destructor deletes through it.
SerialDeviceMapEntries::SerialDeviceMapEntries(std::vector<int> ports) : ports_(std::move(ports)) {
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key_.put(), nullptr);
    for (int port : ports_) {
        // Port 7 becomes the value \Device\VelorinTest7 with the data "COM7": 4 characters, stored
        // as 5 bytes because a REG_SZ size includes the closing zero.
        const std::string name = "COM" + std::to_string(port);
        ::RegSetValueExA(key_.get(), ValueName(port).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                         static_cast<DWORD>(name.size() + 1));
    }
}

// Takes out just the values named by ValueName; the key and the entries of other ports stay.
SerialDeviceMapEntries::~SerialDeviceMapEntries() {
    for (int port : ports_) ::RegDeleteValueA(key_.get(), ValueName(port).c_str());
}

std::string SerialDeviceMapEntries::ValueName(int port) { return "\\Device\\VelorinTest" + std::to_string(port); }

HWND TrayWindow(DWORD processId) {
    return FirstTopWindow([&](HWND window) {
        // With uFlags left at 0 the modify request changes nothing on the icon, yet it succeeds
        // only if the window has an icon with the ID 1. The process is compared first, so the
        // shell is not asked about windows of other programs.
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = 1;
        return ProcessOf(window) == processId && ::Shell_NotifyIconW(NIM_MODIFY, &data);
    });
}

HWND MainWindow(const ChildProcess& velorin) {
    HWND found = nullptr;
    WaitUntil([&] {
        found = FirstTopWindow(
            [&](HWND window) { return ProcessOf(window) == velorin.Id() && ClassIs(window, L"TfrmMain", false); });
        return found != nullptr;
    });
    return found;
}

namespace {

// The callback answers false for each window, which keeps the search going to the end; the list is
// the result, not the search's return value.
std::vector<HWND> TopWindowsOf(const ChildProcess& process) {
    std::vector<HWND> windows;
    FirstTopWindow([&](HWND window) {
        if (ProcessOf(window) == process.Id()) windows.push_back(window);
        return false;
    });
    return windows;
}

// Sent as Windows sends them: the answer awaited, a hung program not.
bool SendSessionMessage(HWND window, UINT message, WPARAM wParam, LRESULT& result) {
    DWORD_PTR answer = 0;
    // A zero return means failure or no answer within 5 seconds. The handler's own answer may be
    // zero too, so it comes back separately, and `result` is left alone on failure.
    if (!::SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return false;
    result = static_cast<LRESULT>(answer);
    return true;
}

bool SessionMayEnd(const std::vector<HWND>& windows) {
    // A process without top-level windows counts as a refusal, since nothing was asked.
    bool granted = !windows.empty();
    for (HWND window : windows) {
        LRESULT answer = FALSE;
        // `granted` stands last so that the message still goes out after a refusal: with the
        // answers yes, no, yes it runs true, false, false, and the third window is asked all the
        // same. No answer counts as no.
        granted = SendSessionMessage(window, WM_QUERYENDSESSION, 0, answer) && answer != FALSE && granted;
    }
    return granted;
}

}  // namespace

SessionEnd EndTheSession(ChildProcess& velorin) {
    const std::vector<HWND> windows = TopWindowsOf(velorin);
    SessionEnd end;
    end.granted = SessionMayEnd(windows);
    // After a refusal the process keeps running, and handledMs stays 0.
    if (!end.granted) return end;
    // The clock starts after the queries, so their time is not counted; a window that does not
    // answer can add up to 5 seconds.
    const auto start = std::chrono::steady_clock::now();
    for (HWND window : windows) {
        LRESULT ignored = 0;
        SendSessionMessage(window, WM_ENDSESSION, TRUE, ignored);
    }
    end.handledMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    velorin.Terminate();
    return end;
}

// WM_ENDSESSION(FALSE) goes to each window whatever the answers were; the return value comes from
// the queries alone.
bool EndOfSessionCalledOff(const ChildProcess& velorin) {
    const std::vector<HWND> windows = TopWindowsOf(velorin);
    const bool granted = SessionMayEnd(windows);
    for (HWND window : windows) {
        LRESULT ignored = 0;
        SendSessionMessage(window, WM_ENDSESSION, FALSE, ignored);
    }
    return granted;
}

HWND ShowSettingsWindow(const ChildProcess& velorin) {
    HWND window = MainWindow(velorin);
    HWND tray = nullptr;
    // The lambda stores the handle from the poll that succeeded, so the icon is not looked up a
    // second time.
    if (!window || !WaitUntil([&] { return (tray = TrayWindow(velorin.Id())) != nullptr; })) return nullptr;
    ::SendMessageW(tray, WM_APP + 0x7A, 1, WM_LBUTTONDBLCLK);
    return WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }) ? window : nullptr;
}

// The click is posted, not sent: a menu runs its own message loop, and a sent click could block
// here until the menu closed, before any key was posted.
bool ChooseTrayMenuItem(const ChildProcess& velorin, HWND tray, int item) {
    ::PostMessageW(tray, WM_APP + 0x7A, 1, WM_RBUTTONUP);
    HWND menu = velorin.WaitForTopWindow(L"#32768");
    if (!menu) return false;
    // The sign picks the direction and the size the number of presses: 2 gives Down, Down, Enter,
    // and -1 gives Up, Enter.
    const WPARAM key = item < 0 ? VK_UP : VK_DOWN;
    for (int i = 0; i < (item < 0 ? -item : item); ++i) {
        ::PostMessageW(menu, WM_KEYDOWN, key, 1);
        ::Sleep(50);
    }
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
    // The choice is made once the menu has gone: until then its loop takes every key and click
    // posted to Velorin (a settings window already up does not show that the item ran).
    if (WaitUntil([&] { return !::IsWindow(menu) || !::IsWindowVisible(menu); }, std::chrono::seconds(20))) return true;
    // What else Velorin shows may have taken the keys (a box that came up over the menu).
    std::printf("the tray menu did not go; Velorin's windows:\n");
    FirstTopWindow([&](HWND window) {
        if (ProcessOf(window) != velorin.Id() || !::IsWindowVisible(window)) return false;
        wchar_t kind[64] = {}, title[256] = {}, text[512] = {};
        ::GetClassNameW(window, kind, 64);
        ::GetWindowTextW(window, title, 256);
        if (HWND label = ::GetDlgItem(window, 0xFFFF)) ::GetWindowTextW(label, text, 512);
        std::printf("  %s \"%s\" %s\n", plat::WideToUtf8(kind).c_str(), plat::WideToUtf8(title).c_str(),
                    plat::WideToUtf8(text).c_str());
        return false;
    });
    std::fflush(stdout);
    return false;
}

AnsweredBox AnswerMessageBox(const ChildProcess& process, std::chrono::milliseconds timeout) {
    AnsweredBox box;
    // #32770 is the system's class for dialogs in general, so another dialog of the process would
    // be taken for the box as well.
    HWND dialog = process.WaitForTopWindow(L"#32770", timeout);
    if (!dialog) return box;
    wchar_t text[2048] = {};
    ::GetWindowTextW(dialog, text, 2048);
    box.caption = plat::WideToUtf8(text);
    // Emptied so that the caption cannot pass for the message if the next read fills in nothing.
    text[0] = L'\0';
    ::GetWindowTextW(::GetDlgItem(dialog, 0xFFFF), text, 2048);
    box.text = plat::WideToUtf8(text);
    box.shown = true;
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    // Gone before the caller looks for the next one.
    WaitUntil([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, std::chrono::seconds(5));
    return box;
}

std::string TrayHint(HWND tray) {
    // 128 characters, closing zero included, is also the room the shell's icon data has for a
    // tooltip.
    wchar_t text[128] = {};
    ::GetWindowTextW(tray, text, 128);
    return plat::WideToUtf8(text);
}

std::vector<std::string> ChildTexts(HWND window, const wchar_t* className) {
    std::vector<std::string> texts;
    ForEachChild(window, [&](HWND child) {
        if (!ClassIs(child, className)) return;
        std::wstring text;
        if (ClassIs(child, L"ComboBox")) {
            const LRESULT index = ::SendMessageW(child, CB_GETCURSEL, 0, 0);
            // A list without a selection still adds an empty string, so positions here match the
            // indexes of NthChild for the same class.
            if (index != CB_ERR) {
                // An item "COM6" has length 4 and gets 5 places, one for the closing zero, which
                // the resize below cuts off again. An error (-1) is raised to 0 first, so the size
                // never wraps.
                text.resize(static_cast<size_t>(std::max<LRESULT>(::SendMessageW(child, CB_GETLBTEXTLEN, index, 0), 0)) + 1);
                ::SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
            }
        } else {
            text.resize(static_cast<size_t>(::SendMessageW(child, WM_GETTEXTLENGTH, 0, 0)) + 1);
            ::SendMessageW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        }
        text.resize(::wcsnlen(text.c_str(), text.size()));
        texts.push_back(plat::WideToUtf8(text));
    });
    return texts;
}

HWND ChildWithText(HWND window, const std::string& text) {
    const std::wstring wanted = plat::Utf8ToWide(text);
    HWND found = nullptr;
    ForEachChild(window, [&](HWND child) {
        wchar_t caption[512] = {};
        ::GetWindowTextW(child, caption, 512);
        // The first match wins when several children share a caption.
        if (!found && wanted == caption) found = child;
    });
    return found;
}

HWND NthChild(HWND window, const wchar_t* className, size_t index) {
    std::vector<HWND> found;
    ForEachChild(window, [&](HWND child) {
        if (ClassIs(child, className)) found.push_back(child);
    });
    // The index counts from 0; one past the end gives null.
    return index < found.size() ? found[index] : nullptr;
}

bool PickItem(HWND list, const std::string& text) {
    const std::wstring wide = plat::Utf8ToWide(text);
    const LRESULT wanted =
        ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    const auto current = [&] { return ::SendMessageW(list, CB_GETCURSEL, 0, 0); };
    // If the item is already selected, no key is posted and the result is true.
    if (wanted == CB_ERR || current() == CB_ERR || wanted < current()) return false;
    // One step down at a time, each seen taken before the next: a slow machine's program may not
    // take a key posted while its window is still coming up, and the step is then posted again.
    for (int tries = 0; tries < 8 && current() != CB_ERR && current() < wanted; ++tries) {
        const LRESULT before = current();
        ::PostMessageW(list, WM_KEYDOWN, VK_DOWN, 1);
        ::PostMessageW(list, WM_KEYUP, VK_DOWN, 0xC0000001);
        // A step that took resets the count, which the loop then raises to 1; without any movement
        // it gives up after 8 tries of 3 seconds.
        if (WaitUntil([&] { return current() != before; }, std::chrono::seconds(3))) tries = 0;
    }
    // A key that was merely slow can take effect along with its repeat and carry the selection
    // past the item; that ends the loop and gives false.
    return current() == wanted;
}

}  // namespace testkit
