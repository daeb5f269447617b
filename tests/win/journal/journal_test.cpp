// The scan journal of the real Velorin, resident on COM7 with the reader's far end on COM8
// (tests/wine/pty-pairs.sh), notepad in front: with Journal=1 each block's line tells where it
// went; a journal that cannot be written leaves typing as it was and shows no box, and a day file
// held by another program gets its lines once it is free; with Journal=0 nothing is written.

#include "child_process.h"
#include "journal_files.h"
#include "notepad.h"
#include "platform/text.h"
#include "platform/unique_handle.h"
#include "pty_requests.h"
#include "scanner.h"
#include "temp_folder.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testkit;

constexpr const char* kDisconnected = "Velorin COM7 未接続 (接続を待っています)";
constexpr const char* kCannotWrite = "ログを書き込めません";

bool Responds(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

class Journal : public ResidentOnCom7 {
protected:
    // Scans `bytes` and waits until notepad holds `expected` in all.
    void ScanIntoNotepad(const std::string& bytes, const std::string& expected) {
        ASSERT_TRUE(notepad.BringToFront());
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Ready());
        ASSERT_TRUE(reader.Send(bytes));
        EXPECT_TRUE(notepad.WaitForText(expected, std::chrono::seconds(20))) << notepad.Text();
    }
    void Exit() {
        ASSERT_TRUE(ChooseTrayMenuItem(*process, tray, kTrayMenuExit));
        EXPECT_EQ(process->WaitForExit(std::chrono::seconds(20)), 0u);
    }
};

TEST_F(Journal, EachBlockAndPortEventHasALineThatTellsWhereItWent) {
    // Left from earlier days: an expired day file goes at start; what is not a day file stays.
    Fresh();
    const std::wstring log = Folder(*app) + L"\\log";
    ASSERT_TRUE(::CreateDirectoryW(log.c_str(), nullptr));
    for (const wchar_t* name : {L"2000-01-01.log", L"2000-01-01.txt", L"notes.log"}) {
        std::ofstream((log + L"\\" + name).c_str()).put('x');
    }
    ASSERT_TRUE(::CreateDirectoryW((log + L"\\1999-01-01.log").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n[LOG]\r\nJournal=1\r\n"));

    std::string expected = "4901234567890\r\n";
    ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("4901234567890", expected));
    expected += "日本\r\n";
    ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("\x93\xFA\x96\x7B", expected));
    expected += "ﾃｽﾄ\r\n";
    ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("\xC3\xBD\xC4", expected));
    // A lone first byte at the scan's end: dropped after the longest wait, the rest typed.
    expected += "CD\r\n";
    ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("CD\x82", expected));
    {
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Send("{TAB x}"));
        const AnsweredBox box = AnswerMessageBox(*process, std::chrono::seconds(30));
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.text, "'x' は整数ではありません");
    }
    ASSERT_TRUE(MakeReaderVanish());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kDisconnected; }, std::chrono::seconds(20))) << TrayHint(tray);
    ASSERT_TRUE(MakeReaderReturn());
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kConnected; }, std::chrono::seconds(20))) << TrayHint(tray);
    {
        HWND settings = ShowSettingsWindow(*process);
        ASSERT_NE(settings, nullptr);
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Send("AB"));
        EXPECT_TRUE(
            WaitUntil([&] { return FindLine(JournalLines(log), {"\tCOM7\t2\tAB\tshown in the receive box"}) >= 0; },
                      std::chrono::seconds(20)));
    }
    EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a message box came up";
    ASSERT_NO_FATAL_FAILURE(Exit());

    bool wellFormed = false;
    const std::vector<std::string> lines = JournalLines(log, &wellFormed);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_TRUE(wellFormed) << all;
    const std::string typed = "\ttyped into notepad.exe, class Notepad, title \"";
    // In order: each outcome after the one before.
    const std::vector<std::vector<std::string>> expectedLines = {
        {"\tCOM7\tport opened"},
        {"\tCOM7\t13\t4901234567890" + typed},
        {"\tCOM7\t4\t日本" + typed},
        {"\tCOM7\t3\tﾃｽﾄ" + typed},
        {"\tCOM7\t2\tCD" + typed},
        {"\tCOM7\t1\t<82>\tdropped: a first byte of a double-byte character"},
        {"\tCOM7\t7\t{TAB x}\tparse error: box \"'x' は整数ではありません\""},
        {"\tCOM7\tport gone"},
        {"\tCOM7\tport back"},
        {"\tCOM7\t2\tAB\tshown in the receive box"},
    };
    int at = 0;
    for (const auto& parts : expectedLines) {
        const int found = FindLine(lines, parts, at);
        EXPECT_GE(found, 0) << parts[0] << " after line " << at << " in\n" << all;
        if (found >= 0) at = found + 1;
    }
    // Nothing else but the port's opening again by the settings window's first showing.
    int others = 0;
    for (const std::string& line : lines) {
        if (line.find("\tport opened") == std::string::npos) ++others;
    }
    EXPECT_EQ(others, static_cast<int>(expectedLines.size()) - 1) << all;
    // Each line begins with the local time to the millisecond.
    for (const std::string& line : lines) {
        unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%4u-%2u-%2u %2u:%2u:%2u.%3u\t", &year, &month, &day, &hour, &minute,
                              &second, &ms),
                  7)
            << line;
    }

    EXPECT_EQ(ListNames(log), L"1999-01-01.log|2000-01-01.txt|" + TodaysName() + L"|notes.log")
        << plat::WideToUtf8(ListNames(log));
}

// The day's file cannot be made (a folder stands in its place) or the folder is none: typing
// goes on, no box comes, the tray's tooltip tells it once.
TEST_F(Journal, AJournalThatCannotBeWrittenLeavesTypingAsItWas) {
    struct Case {
        const char* name;
        const char* folderSetting;
        bool folderInPlaceOfTodaysFile;
    };
    const Case cases[] = {
        {"a folder in place of the day's file", "", true},
        {"a file in place of the folder", "blocked.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::wstring folder = Folder(*app);
        if (c.folderInPlaceOfTodaysFile) {
            ASSERT_TRUE(::CreateDirectoryW((folder + L"\\log").c_str(), nullptr));
            ASSERT_TRUE(::CreateDirectoryW((folder + L"\\log\\" + TodaysName()).c_str(), nullptr));
        } else {
            std::ofstream((folder + L"\\blocked.txt").c_str()).put('x');
        }
        notepad.Clear();
        ASSERT_NO_FATAL_FAILURE(
            Start(std::string("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n[LOG]\r\nJournal=1\r\n") +
                  "JournalFolder=" + c.folderSetting + "\r\n"));
        std::string expected;
        for (const char* code : {"111", "222", "333"}) {
            expected += std::string(code) + "\r\n";
            ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad(code, expected));
        }
        EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray).find(kCannotWrite) != std::string::npos; }))
            << TrayHint(tray);
        EXPECT_EQ(TrayHint(tray), std::string(kConnected) + " / " + kCannotWrite);
        EXPECT_TRUE(Responds(window));
        EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a message box came up";
        ASSERT_NO_FATAL_FAILURE(Exit());
        EXPECT_TRUE(JournalLines(folder + L"\\log").empty());
    }
}

// Another program holds the day's file with read-only sharing (a person reading it in an editor):
// the lines made meanwhile are kept and written once the file is free, in order, by the journal's
// timer without waiting for a scan; the tooltip's note goes with the first write.
TEST_F(Journal, LinesMadeWhileTheDayFileIsHeldAreWrittenOnceItIsFree) {
    Fresh();
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n[LOG]\r\nJournal=1\r\n"));
    const std::wstring log = Folder(*app) + L"\\log";
    ASSERT_TRUE(WaitUntil([&] { return FindLine(JournalLines(log), {"\tport opened"}) >= 0; }));
    std::optional<plat::UniqueFileHandle> held;
    held.emplace(::CreateFileW((log + L"\\" + TodaysName()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(*held);
    std::string expected;
    for (const char* code : {"111", "222", "333"}) {
        expected += std::string(code) + "\r\n";
        ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad(code, expected));
    }
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == std::string(kConnected) + " / " + kCannotWrite; }))
        << TrayHint(tray);
    held.reset();
    EXPECT_TRUE(WaitUntil([&] { return FindLine(JournalLines(log), {"\t3\t333\ttyped into"}) >= 0; },
                          std::chrono::seconds(30)))
        << "not written after the file was freed";
    EXPECT_TRUE(WaitUntil([&] { return TrayHint(tray) == kConnected; })) << TrayHint(tray);
    ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("444", expected + "444\r\n"));
    ASSERT_NO_FATAL_FAILURE(Exit());

    const std::vector<std::string> lines = JournalLines(log);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    int at = 0;
    for (const char* code : {"\t3\t111\ttyped into", "\t3\t222\ttyped into", "\t3\t333\ttyped into",
                             "\t3\t444\ttyped into"}) {
        const int found = FindLine(lines, {code}, at);
        EXPECT_GE(found, at) << code << " in\n" << all;
        if (found >= 0) at = found + 1;
    }
    EXPECT_EQ(FindLine(lines, {"dropped"}), -1) << all;
}

// A scan cut at the largest block whose first block has a parse error: its box comes, and nothing
// from there on is typed (the rest of the scan would be typed without the text it belongs to);
// the journal says why. The scan after it is typed as usual.
TEST_F(Journal, AParseErrorInACutScanTypesNoneOfItsLaterBlocks) {
    Fresh();
    notepad.Clear();
    // The longest gap: a busy machine's pause in the reads does not make the code two scans.
    ASSERT_NO_FATAL_FAILURE(
        Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\nScanGap=1000\r\n[LOG]\r\nJournal=1\r\n"));
    {
        Scanner reader("\\\\.\\COM8");
        ASSERT_TRUE(reader.Ready());
        ASSERT_TRUE(reader.Send("{TAB x}" + std::string(4200, 'a')));
        const AnsweredBox box = AnswerMessageBox(*process, std::chrono::seconds(30));
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.text, "'x' は整数ではありません");
    }
    // The scan's end (its last block handled) before the next scan, which the gap would join to it.
    const std::wstring log = Folder(*app) + L"\\log";
    const char* const notTyped = "\tnot typed: an earlier block of this scan had a parse error";
    EXPECT_TRUE(WaitUntil([&] { return FindLine(JournalLines(log), {"\taaa", notTyped}) >= 0; },
                          std::chrono::seconds(20)));
    ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("END", "END\r\n"));
    EXPECT_EQ(notepad.Text(), "END\r\n");
    EXPECT_EQ(process->FindTopWindow(L"#32770"), nullptr) << "a message box came up";
    ASSERT_NO_FATAL_FAILURE(Exit());
    const std::vector<std::string> lines = JournalLines(log);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    const int error = FindLine(lines, {"\t{TAB x}aaa", "\tparse error: box"});
    EXPECT_GE(error, 0) << all;
    EXPECT_GT(FindLine(lines, {"\taaa", notTyped}), error) << all;
}

// A block's line has the time its first byte arrived, not the time its typing ended: notepad
// takes a long code in over seconds, and the line's time comes before a moment when part of it
// was still to be typed.
TEST_F(Journal, ABlocksLineHasTheTimeItArrivedNotWhenItsTypingEnded) {
    Fresh();
    notepad.Clear();
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n[LOG]\r\nJournal=1\r\n"));
    const std::string code(200, '7');  // notepad takes some 100 characters a second
    ASSERT_TRUE(notepad.BringToFront());
    Scanner reader("\\\\.\\COM8");
    ASSERT_TRUE(reader.Ready());
    ASSERT_TRUE(reader.Send(code));
    ASSERT_TRUE(WaitUntil([&] { return !notepad.Text().empty(); }, std::chrono::seconds(20)));
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char typing[32];
    std::snprintf(typing, sizeof typing, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    ASSERT_LT(notepad.Text().size(), code.size()) << "typed too fast to tell the times apart";
    EXPECT_TRUE(notepad.WaitForText(code + "\r\n", std::chrono::seconds(60))) << notepad.Text().size();
    ASSERT_NO_FATAL_FAILURE(Exit());
    const std::vector<std::string> lines = JournalLines(Folder(*app) + L"\\log");
    const int at = FindLine(lines, {"\tCOM7\t200\t7777"});
    ASSERT_GE(at, 0);
    const std::string& line = lines[static_cast<std::size_t>(at)];
    EXPECT_LT(line.substr(0, std::strlen(typing)), std::string(typing)) << line;
}

// Windows ends the session while a long scan is typed and two more wait behind it: the one being
// typed stops, the lines of all three reach the file, and the settings are written, all inside
// WM_ENDSESSION's handling (the process is ended as soon as it returns).
TEST_F(Journal, TheEndOfTheSessionWritesTheLinesOfTheScansNotTypedAndTheSettings) {
    Fresh();
    notepad.Clear();
    ASSERT_NO_FATAL_FAILURE(Start("[COMPORT]\r\nPortNo=7\r\n[LOG]\r\nJournal=1\r\n"));
    Scanner reader("\\\\.\\COM8");
    ASSERT_TRUE(reader.Ready());
    ASSERT_TRUE(reader.Send(ScanThatTypesForAnHour()));
    ASSERT_TRUE(WaitUntil([&] { return notepad.Text().size() >= 5; }));
    // Two scans a quiet gap apart, read into Velorin between the keys of the first.
    for (const char* code : {"QUEUED1", "QUEUED2"}) {
        ASSERT_TRUE(reader.Send(code));
        ::Sleep(static_cast<DWORD>(OnThisRunner(std::chrono::milliseconds(1000)).count()));
    }
    const SessionEnd end = EndTheSession(*process);
    process.reset();
    ASSERT_TRUE(end.granted);
    std::printf("the end of the session handled in %.1f ms\n", end.handledMs);

    bool wellFormed = false;
    const std::vector<std::string> lines = JournalLines(Folder(*app) + L"\\log", &wellFormed);
    EXPECT_TRUE(wellFormed);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_GE(FindLine(lines, {"\t800\t{x 1000}", "\ttyping stopped between two keys: the session ended"}), 0) << all;
    for (const char* code : {"QUEUED1", "QUEUED2"}) {
        EXPECT_GE(FindLine(lines, {std::string("\t") + code + "\t", "\tnot typed: the session ended"}), 0)
            << code << " in\n" << all;
    }
    EXPECT_NE(app->SettingsFile().find("[LOG]\r\nJournal=1\r\nJournalFolder=\r\nJournalDays=31"), std::string::npos)
        << app->SettingsFile();
}

TEST_F(Journal, OffByDefaultWritesNothing) {
    for (const char* log : {"", "[LOG]\r\nJournal=0\r\n", "[LOG]\r\nJournal=yes\r\n"}) {
        SCOPED_TRACE(log);
        Fresh();
        notepad.Clear();
        ASSERT_NO_FATAL_FAILURE(Start(std::string("[COMPORT]\r\nPortNo=7\r\n[RX_DATA]\r\nAdd_CR=1\r\n") + log));
        ASSERT_NO_FATAL_FAILURE(ScanIntoNotepad("4901234567890", "4901234567890\r\n"));
        ASSERT_NO_FATAL_FAILURE(Exit());
        const std::wstring folder = Folder(*app);
        EXPECT_EQ(::GetFileAttributesW((folder + L"\\log").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(ListNames(folder), L"Velorin.exe|Velorin.ini");
        // A value that is no number stays as the file holds it; missing keys are filled in.
        const std::string journal = std::string(log).find("yes") == std::string::npos ? "Journal=0" : "Journal=yes";
        EXPECT_NE(app->SettingsFile().find("[LOG]\r\n" + journal + "\r\nJournalFolder=\r\nJournalDays=31"),
                  std::string::npos)
            << app->SettingsFile();
    }
}

}  // namespace
