/*
 * Matches running byte totals noted by one thread with the stream positions another asks about,
 * under one lock; the notes stay in rising order of total, which lets Take walk them once from the
 * front.
 */
#include "velorin/commx/arrival_log.h"

#include <algorithm>

namespace velorin {

void TArrivalLog::Note(std::uint64_t arrivedTotal, std::uint64_t time) {
    std::lock_guard<std::mutex> lock(lock_);
    if (arrivedTotal <= takenUpTo_) return;
    if (!notes_.empty() && arrivedTotal <= notes_.back().ArrivedTotal) return;
    if (notes_.size() == kMostNotes) notes_.pop_front();
    notes_.push_back({arrivedTotal, time});
}

std::vector<TArrivalRun> TArrivalLog::Take(std::uint64_t first, std::size_t count, std::uint64_t now) {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<TArrivalRun> runs;
    const std::uint64_t end = first + count;
    std::uint64_t position = first;
    // Each byte takes the time of the first note that counts it as arrived.
    for (const Note_& note : notes_) {
        if (position >= end) break;
        if (note.ArrivedTotal <= position) continue;
        const std::uint64_t upTo = std::min(note.ArrivedTotal, end);
        // With notes of 10 bytes at time 100 and 25 at 130, taking 20 bytes from position 0 gives
        // 10 at 100 and 10 at 130; the second note stays for the other five.
        runs.push_back({static_cast<std::size_t>(upTo - position), note.Time});
        position = upTo;
    }
    if (position < end) runs.push_back({static_cast<std::size_t>(end - position), now});
    while (!notes_.empty() && notes_.front().ArrivedTotal <= end) notes_.pop_front();
    // Makes Note drop a late total for bytes already handed over.
    takenUpTo_ = std::max(takenUpTo_, end);
    return runs;
}

void TArrivalLog::Reset() {
    std::lock_guard<std::mutex> lock(lock_);
    notes_.clear();
    takenUpTo_ = 0;
}

}  // namespace velorin
