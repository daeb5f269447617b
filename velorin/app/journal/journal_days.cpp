/*
 * Names the journal's day files, reads the date back from a name, and decides when a sweep is due
 * and which files it may remove.
 */
#include "velorin/app/journal/journal_days.h"

#include <cstdio>

namespace velorin {

bool TJournalSweepDay::Due(const TJournalDate& today) {
    // Before the first call `swept_` is empty and equals no date, so that call is due.
    if (swept_ == today) return false;
    swept_ = today;
    return true;
}

std::string JournalFileName(const TJournalDate& date) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", date.Year, date.Month, date.Day);
    return name;
}

std::optional<TJournalDate> JournalFileDate(std::string_view fileName) {
    constexpr std::string_view kPattern = "dddd-dd-dd.log";
    if (fileName.size() != kPattern.size()) return std::nullopt;
    int fields[3] = {0, 0, 0};
    int field = 0;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        if (kPattern[i] == 'd') {
            if (fileName[i] < '0' || fileName[i] > '9') return std::nullopt;
            fields[field] = fields[field] * 10 + (fileName[i] - '0');
        } else if (fileName[i] != kPattern[i]) {
            return std::nullopt;
        } else if (kPattern[i] == '-') {
            ++field;
        }
    }
    const TJournalDate date{fields[0], fields[1], fields[2]};
    // Digits in the right places are not enough: "2026-02-30.log" gives no date.
    if (!plat::IsRealDate(date)) return std::nullopt;
    return date;
}

bool JournalFileExpired(const TJournalDate& fileDate, const TJournalDate& today, int days) {
    // With 31 days and today 2026-03-01, a file of 2026-01-29 is 31 days old and stays; 2026-01-28
    // makes 32 and goes.
    return plat::DaysFromCivil(today) - plat::DaysFromCivil(fileDate) > days;
}

}  // namespace velorin
