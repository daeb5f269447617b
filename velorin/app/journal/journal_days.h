#pragma once
// The journal's day files: "YYYY-MM-DD.log", one a day; which are old enough to go, and when
// to look. Portable; the folder itself is journal_win's.
// Promises:
//   - Files are "YYYY-MM-DD.log"; the sweep (at start, and when the day changes while Velorin
//     runs) removes files of exactly that pattern dated more than JournalDays before today, and
//     nothing else.

#include "velorin/app/journal/journal_time.h"

#include <optional>
#include <string>
#include <string_view>

namespace velorin {

// Whether the day files are to be swept: at the first day seen (the start), and whenever the
// day changes while Velorin runs, so a Velorin resident for weeks keeps no more than JournalDays.
class TJournalSweepDay {
public:
    bool Due(const TJournalDate& today);

private:
    std::optional<TJournalDate> swept_;
};

// "2026-12-16.log"; and the date of a file name of exactly that pattern with a real date.
std::string JournalFileName(const TJournalDate& date);
std::optional<TJournalDate> JournalFileDate(std::string_view fileName);
// True when a file of `fileDate` is to be removed at start: dated more than `days` days before
// `today` (with 31, today's and the 31 days before are kept). A date after today is kept.
bool JournalFileExpired(const TJournalDate& fileDate, const TJournalDate& today, int days);

}  // namespace velorin
