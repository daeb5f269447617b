#pragma once
// Calendar arithmetic on proleptic Gregorian dates and local times of day. Portable; owns no
// state, knows no time zone.

#include <cstdint>

namespace plat {

struct TCalendarDate {
    int Year = 1970;
    int Month = 1;
    int Day = 1;
    friend bool operator==(const TCalendarDate&, const TCalendarDate&) = default;
};

struct TCalendarTime {
    TCalendarDate Date;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    friend bool operator==(const TCalendarTime&, const TCalendarTime&) = default;
};

// Days since 1970-01-01 (negative before it), and back.
std::int64_t DaysFromCivil(const TCalendarDate& date);
TCalendarDate CivilFromDays(std::int64_t days);

// A date that exists, from 1601 on (where Windows' file times begin).
bool IsRealDate(const TCalendarDate& date);

// The time `ms` milliseconds before `now`, across midnight, a month's or a year's end. `ms` of
// more than a few million years would overflow: callers bound it.
TCalendarTime TimeBefore(const TCalendarTime& now, std::int64_t ms);

}  // namespace plat
