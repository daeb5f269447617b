#pragma once
// The journal's clock values: a line's local date and time, to the millisecond. Portable; the
// clock itself is journal_win's.

#include "platform/calendar.h"

#include <cstdint>

namespace velorin {

using TJournalDate = plat::TCalendarDate;
using TJournalTime = plat::TCalendarTime;

// The local time `ms` milliseconds before `now` (across midnight, a month's or a year's end).
TJournalTime JournalTimeBefore(const TJournalTime& now, std::uint64_t ms);

}  // namespace velorin
