#pragma once
// The scan journal's Windows side: its file a day. Main thread only.
// Owns: the journal folder and today's file, the sweep of old day files, the lines not yet
// written (TJournalBacklog), the local time and the description of the window typed into.
//
// Promises:
//   - Lines are made when their block has been handled (cheap) and kept; Flush appends them, each
//     as it stands (nothing held back in the program). Call it from the message loop when no scan
//     is being typed (the window does, and on its journal timer).
//   - The folder and files are made with the user's default rights, beside the INI file unless
//     JournalFolder says otherwise; nothing is sent anywhere.
//   - A file that cannot be opened or written (held by another program, a read-only folder, a
//     file in the folder's place, a full disk) keeps its lines and sets Failed (the tray's
//     tooltip tells it); each Flush tries again, and the first write that succeeds clears it.
//     No box, and typing goes on.
//   - A folder its setting refuses sets Failed too, and its lines are given up.

#include "velorin/app/journal/journal_backlog.h"
#include "velorin/app/journal/journal_days.h"
#include "velorin/app/journal/journal_lines.h"
#include "velorin/app/journal/journal_port_events.h"
#include "velorin/app/journal/journal_settings.h"
#include "velorin/sendkey/key_action.h"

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

// Makes the journal's folder as Start does (only its last part; a missing parent is the person's
// to make) and opens a file in it for writing, removed again: false when the journal could not
// write there (a file in the folder's place, a missing drive, no right to write).
bool MakeWritableJournalFolder(const std::wstring& folder);

// What a scan lost, as its final block tells it (views, for the call).
struct TJournalDrops {
    std::string_view LoneLeadByte;   // the first byte of a double-byte character whose second never came
    std::size_t FromZero = 0;        // the zero byte and every byte of the scan after it
    std::string_view FromZeroStart;  // the first of those, as many as were kept
    bool Any() const { return !LoneLeadByte.empty() || FromZero != 0; }
};

class TScanJournal {
public:
    // Off: nothing is made, written or removed. On: resolves the folder beside `iniPath` (ANSI),
    // makes it when missing, removes the expired day files in it. Called again (the details
    // page), it first writes the lines it keeps where they were going, then starts afresh; what
    // that file still would not take goes to the new folder, or is given up when turned off.
    void Start(const TJournalSettings& settings, const std::string& iniPath);
    bool On() const { return on_; }
    // Where the lines go, and today's file there (empty while off or refused).
    const std::wstring& Folder() const { return folder_; }
    std::wstring TodaysFile() const;
    bool Failed() const { return failed_; }
    // Called when Failed changes (the tray shows it).
    std::function<void()> OnFailedChange;

    // A block's line: `ageMs` is how long ago its first byte arrived; `typedKeys`, when not
    // empty, the keys typed for it (a replacement rule changed them), added to the outcome.
    // `encoding`: what the bytes (and the keys) were read as; a line of a UTF-8 block says so.
    void NoteBlock(std::int32_t portNo, std::string_view bytes, std::string_view outcome, std::uint64_t ageMs,
                   std::string_view typedKeys = {}, TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis);
    void NoteDropped(std::int32_t portNo, const TJournalDrops& dropped, std::uint64_t ageMs);
    void NotePortEvent(std::int32_t portNo, std::optional<TJournalPortEvent> event, std::string_view cause = {});
    TJournalPortEvents& PortEvents() { return portEvents_; }
    // Sweeps the day files when the day has changed, then appends the kept lines to their day's
    // file; what the file does not take stays kept.
    void Flush();
    bool Pending() const { return !backlog_.Empty(); }

private:
    void Keep(const TJournalTime& time, std::int32_t portNo, std::string text);
    std::size_t Append(const TJournalDate& date, const std::vector<std::string_view>& lines);
    void SetFailed(bool failed);

    bool on_ = false;
    bool failed_ = false;
    int days_ = kDefaultJournalDays;
    std::wstring folder_;  // empty: refused
    TJournalBacklog backlog_;
    TJournalSweepDay sweepDay_;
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
