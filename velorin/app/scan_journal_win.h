#pragma once
// The scan journal's Windows side: the day's file, the sweep at start, the local time and the
// window a block was typed into. Lines are made when their block has been handled (cheap) and
// kept; Flush appends them to the file, each line written as it stands (nothing held back in the
// program), from the message loop when no scan is being typed. The file is made with the user's
// default rights in the folder beside the INI file; nothing is sent anywhere.
//
// A folder that cannot be written (refused by its setting, read-only, a file in its place, a
// full disk) loses the lines it could not take and sets Failed, which the tray's tooltip tells;
// no box, and typing goes on. Main thread only.

#include "velorin/app/scan_assembler.h"
#include "velorin/app/scan_journal.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// The tooltip's addition while the journal cannot be written.
inline constexpr std::string_view kJournalTrayNote = " / ログを書き込めません";

class TScanJournal {
public:
    // Off: nothing is made, written or removed. On: resolves the folder beside `iniPath` (ANSI),
    // makes it when missing, removes the expired day files in it.
    void Start(const TJournalSettings& settings, const std::string& iniPath);
    bool On() const { return on_; }
    bool Failed() const { return failed_; }
    // Called once, at the first failure (the tray shows it).
    std::function<void()> OnFailed;

    void NoteBlock(std::int32_t portNo, std::string_view bytes, std::string_view outcome);
    void NoteDropped(std::int32_t portNo, const TDroppedBytes& dropped);
    void NotePortEvent(std::int32_t portNo, std::optional<TJournalPortEvent> event, std::string_view cause = {});
    TJournalPortEvents& PortEvents() { return portEvents_; }
    // Appends the kept lines to their day's file.
    void Flush();
    bool Pending() const { return !pending_.empty(); }

private:
    struct Line {
        TJournalDate Date;
        std::string Text;
    };
    void Keep(const TJournalTime& time, std::string text);
    bool Append(const TJournalDate& date, const std::vector<const std::string*>& lines);
    void Fail();

    bool on_ = false;
    bool failed_ = false;
    std::wstring folder_;  // empty: refused
    std::vector<Line> pending_;
    TJournalPortEvents portEvents_;
};

// The local time now, to the millisecond.
TJournalTime JournalTimeNow();

// What `window` is, for a line: its program's file name, class and title (read without sending
// it a message, so a hung window cannot hold typing up).
TJournalWindow DescribeWindow(HWND window);

// One double-byte character of code page 932 as Windows converts it.
std::optional<char32_t> DecodeDoubleByte932(std::uint8_t lead, std::uint8_t trail);

}  // namespace velorin
