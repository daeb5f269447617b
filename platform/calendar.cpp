#include "platform/calendar.h"

#include <array>
#include <cstddef>

namespace plat {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(const TCalendarDate& date) {
    const std::int64_t y = date.Year - (date.Month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (date.Month + (date.Month > 2 ? -3 : 9)) + 2) / 5 + date.Day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date `days` days after 1970-01-01 (H. Hinnant's civil_from_days).
TCalendarDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

bool IsRealDate(const TCalendarDate& date) {
    if (date.Year < 1601 || date.Month < 1 || date.Month > 12 || date.Day < 1) return false;
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.Day > kDays[static_cast<std::size_t>(date.Month - 1)]) return false;
    const bool leap = (date.Year % 4 == 0 && date.Year % 100 != 0) || date.Year % 400 == 0;
    return !(date.Month == 2 && date.Day == 29 && !leap);
}

TCalendarTime TimeBefore(const TCalendarTime& now, std::int64_t ms) {
    constexpr std::int64_t kMsADay = 86400000;
    const std::int64_t ofDay = ((now.Hour * 60 + now.Minute) * 60 + now.Second) * 1000LL + now.Millisecond;
    const std::int64_t total = DaysFromCivil(now.Date) * kMsADay + ofDay - ms;
    const std::int64_t days = (total >= 0 ? total : total - (kMsADay - 1)) / kMsADay;
    std::int64_t rest = total - days * kMsADay;
    TCalendarTime time;
    time.Date = CivilFromDays(days);
    time.Millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    time.Second = static_cast<int>(rest % 60);
    rest /= 60;
    time.Minute = static_cast<int>(rest % 60);
    time.Hour = static_cast<int>(rest / 60);
    return time;
}

}  // namespace plat
