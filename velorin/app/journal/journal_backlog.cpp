/*
 * Queues journal lines in order until their file takes them, shedding the oldest past either
 * bound. Next only shows the batch to append, so a failed write is tried again by calling it
 * again; Written then removes what reached the file.
 */
#include "velorin/app/journal/journal_backlog.h"

#include <algorithm>
#include <cstddef>

namespace velorin {

void TJournalBacklog::Keep(TJournalEntry entry) {
    bytes_ += entry.Text.size();
    entries_.push_back(std::move(entry));
    // The newest line stays, however long.
    while (entries_.size() > 1 && (entries_.size() > most_ || bytes_ > mostBytes_)) {
        TJournalEntry oldest = std::move(entries_.front());
        entries_.pop_front();
        bytes_ -= oldest.Text.size();
        // The first dropped line stays the same over later drops until the note is written; the
        // last one moves on.
        if (dropped_ == 0) firstDropped_ = oldest;
        lastDropped_ = std::move(oldest);
        ++dropped_;
    }
}

TJournalBacklog::Batch TJournalBacklog::Next() {
    Batch batch;
    if (dropped_ != 0) {
        // In the file of the gap's end, just before the lines kept after it.
        batch.Date = lastDropped_.Time.Date;
        droppedLine_ = JournalDroppedLine(dropped_, firstDropped_, lastDropped_);
        batch.Lines.push_back(droppedLine_);
        if (!entries_.empty() && !(entries_.front().Time.Date == batch.Date)) return batch;
    } else if (!entries_.empty()) {
        batch.Date = entries_.front().Time.Date;
    }
    for (const TJournalEntry& entry : entries_) {
        if (!(entry.Time.Date == batch.Date)) break;
        batch.Lines.push_back(entry.Text);
    }
    return batch;
}

void TJournalBacklog::Written(std::size_t lines) {
    // The note is the batch's first line, so it is counted off before the entries: after a drop,
    // Written(3) removes two.
    if (lines != 0 && dropped_ != 0) {
        dropped_ = 0;
        --lines;
    }
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(std::min(lines, entries_.size()));
    for (auto entry = entries_.begin(); entry != end; ++entry) bytes_ -= entry->Text.size();
    entries_.erase(entries_.begin(), end);
}

}  // namespace velorin
