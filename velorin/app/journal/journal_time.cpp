#include "velorin/app/journal/journal_time.h"

#include <algorithm>

namespace velorin {

TJournalTime JournalTimeBefore(const TJournalTime& now, std::uint64_t ms) {
    constexpr std::uint64_t kMsADay = 86400000;
    // Beyond any age a block has; keeps the sums far from overflowing.
    return plat::TimeBefore(now, static_cast<std::int64_t>(std::min<std::uint64_t>(ms, 1000ULL * kMsADay)));
}

}  // namespace velorin
