#pragma once
// Velorin as the tests and benchmarks drive it, from outside as a user or the shell would.
//   - VelorinApp owns a folder of its own with a copy of the shipped Velorin.exe
//     (testkit::ProgramsFolder()) and its Velorin.ini;
//   - the rest reaches the running copy: its hidden main window, its tray icon and menu, its
//     message boxes, the controls of its settings window, the end of the session.

#include "child_process.h"
#include "platform/unique_handle.h"
#include "temp_folder.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace testkit {

class VelorinApp {
public:
    VelorinApp();
    // Copies Velorin.exe (from ProgramsFolder()) into the folder and writes `ini` as
    // its Velorin.ini (no file when empty). False when the copy fails.
    bool Install(const std::string& ini);
    ChildProcess Start() const;
    // Starts it and waits until it is resident, its tray icon shown; throws std::runtime_error
    // when the icon does not come.
    ChildProcess StartResident() const;
    std::wstring SettingsPath() const { return folder_ / L"Velorin.ini"; }
    std::string SettingsFile() const;  // the bytes of Velorin.ini, or empty

private:
    TempFolder folder_;
};

// COM ports listed in the serial device map for as long as the object lives, as real ports
// would be, so that Velorin's port list offers them.
class SerialDeviceMapEntries {
public:
    explicit SerialDeviceMapEntries(std::vector<int> ports);
    ~SerialDeviceMapEntries();
    SerialDeviceMapEntries(const SerialDeviceMapEntries&) = delete;
    SerialDeviceMapEntries& operator=(const SerialDeviceMapEntries&) = delete;

private:
    static std::string ValueName(int port);
    std::vector<int> ports_;
    plat::UniqueRegKey key_;
};

// The hidden window that receives the tray icon's notifications: the one window of the process
// that the shell accepts an icon change for. Null while there is no icon.
HWND TrayWindow(DWORD processId);
// What the tray icon says: its tooltip, which the icon's window carries as its title (UTF-8).
std::string TrayHint(HWND tray);
inline bool HasTrayIcon(DWORD processId) { return TrayWindow(processId) != nullptr; }
// Velorin's main window (the settings window), waited for; null if it belongs to another process.
HWND MainWindow(const ChildProcess& velorin);
// Shows the settings window as a user does, with a double click on the tray icon. Null when the
// window, the icon or the showing does not come.
HWND ShowSettingsWindow(const ChildProcess& velorin);
// Chooses an item of the tray menu as a user would: the right button on the icon, then the
// keyboard, then Enter: `item` times down from the top, or for a negative `item` that many times
// up from the bottom (the first press of either lights the first, or the last, item). Returns
// once the menu has gone; false when it does not show, or does not go.
bool ChooseTrayMenuItem(const ChildProcess& velorin, HWND tray, int item);
constexpr int kTrayMenuSetup = 1;    // "設定画面表示"
constexpr int kTrayMenuLog = 2;      // "ログを開く", there while the journal is on
constexpr int kTrayMenuExit = -1;    // "常駐終了", the last

// The end of the user's session as Windows brings it to Velorin: WM_QUERYENDSESSION to each of
// its top-level windows, and when all let it end, WM_ENDSESSION(TRUE) to each; then the process is
// ended at once, as Windows may do as soon as the handlers have returned. `wineboot --end-session`
// is not used: Wine brings the end to every process of the session that has a window and then
// ends each (measured), so the fixtures' notepad, the key recorder and a test program that has
// made a window would go with Velorin.
struct SessionEnd {
    bool granted = false;  // every window let the session end
    double handledMs = 0;  // WM_ENDSESSION's handling, all windows
};
SessionEnd EndTheSession(ChildProcess& velorin);
// The session's end asked and then called off (another program refused it): WM_QUERYENDSESSION,
// then WM_ENDSESSION(FALSE). True when every window let it end.
bool EndOfSessionCalledOff(const ChildProcess& velorin);

struct AnsweredBox {
    bool shown = false;
    std::string caption;  // UTF-8
    std::string text;
};
// Waits for a message box of `process`, reads it and presses OK.
AnsweredBox AnswerMessageBox(const ChildProcess& process, std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Controls of a window in another process.
// The texts of the child controls of one class, in creation order (for a drop-down list, its
// selected item). Read by messages: GetWindowText does not ask another process's control.
std::vector<std::string> ChildTexts(HWND window, const wchar_t* className);
HWND ChildWithText(HWND window, const std::string& text);
HWND NthChild(HWND window, const wchar_t* className, size_t index);
// Picks the item `text` of a drop-down list the way the keyboard does, so the list raises the
// same events as for a user. Only forwards from the current selection.
bool PickItem(HWND list, const std::string& text);

}  // namespace testkit
