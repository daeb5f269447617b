#pragma once
// Velorin's journal as the tests see it: a copy of Velorin resident on COM7 (the reader's far
// end is COM8) with notepad in front; its folder, today's file name, the lines of every day file,
// and a search among them.

#include "child_process.h"
#include "notepad.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testkit {

inline std::string ReadFile(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline std::wstring Folder(const VelorinApp& velorinApp) {
    const std::wstring ini = velorinApp.SettingsPath();
    return ini.substr(0, ini.find_last_of(L'\\'));
}

inline std::wstring TodaysName() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    wchar_t name[32];
    std::swprintf(name, 32, L"%04u-%02u-%02u.log", now.wYear, now.wMonth, now.wDay);
    return name;
}

// The lines of every day file in `folder` (a run across midnight has two), each checked to end
// in CR LF; the byte order mark at each file's start removed.
inline std::vector<std::string> JournalLines(const std::wstring& folder, bool* wellFormed = nullptr) {
    std::vector<std::string> lines;
    bool ok = true;
    WIN32_FIND_DATAW found{};
    // "YYYY-MM-DD.log" (written so that no "??-" reads as a trigraph).
    const std::wstring pattern = std::wstring(4, L'?') + L"-" + std::wstring(2, L'?') + L"-" + std::wstring(2, L'?');
    HANDLE search = ::FindFirstFileW((folder + L"\\" + pattern + L".log").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return lines;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string text = ReadFile(folder + L"\\" + found.cFileName);
        if (text.rfind("\xEF\xBB\xBF", 0) != 0) ok = false;
        text.erase(0, 3);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ok = false;
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    if (wellFormed) *wellFormed = ok;
    return lines;
}

// The index of the first line from `from` on that holds every one of `parts`; -1 when none.
inline int FindLine(const std::vector<std::string>& lines, const std::vector<std::string>& parts, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && lines[static_cast<size_t>(i)].find(part) != std::string::npos;
        if (all) return i;
    }
    return -1;
}


inline constexpr const char* kConnected = "Velorin COM7 接続中";

// A fresh copy of Velorin for each Start, resident on COM7, notepad in front.
class ResidentOnCom7 : public ::testing::Test {
protected:
    // A fresh copy of Velorin in a folder of its own, the one before ended.
    void Fresh() {
        process.reset();
        app.emplace();
    }
    // Installs `ini` into the copy at hand and waits until Velorin is resident with the port open.
    void Start(const std::string& ini) {
        ASSERT_TRUE(app->Install(ini));
        ASSERT_TRUE(notepad.BringToFront());
        process.emplace(app->Start());
        window = MainWindow(*process);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return (tray = TrayWindow(process->Id())) != nullptr; }));
        ASSERT_TRUE(WaitUntil([&] { return TrayHint(tray).rfind(kConnected, 0) == 0; })) << TrayHint(tray);
    }

    SerialDeviceMapEntries ports{{7}};
    std::optional<VelorinApp> app;
    Notepad notepad;
    std::optional<ChildProcess> process;
    HWND window = nullptr;
    HWND tray = nullptr;
};

}  // namespace testkit
