#pragma once
// The journal's lines not yet in their file, kept in order while the file cannot take them.
// Portable.
// Promises:
//   - Lines the file cannot take yet are kept in order; past kMostKeptJournalLines lines or
//     kMostKeptJournalBytes bytes the oldest go and the file then says how many, from when to
//     when.

#include "velorin/app/journal/journal_lines.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// The most lines kept while the file cannot be written: a day of a busy till (docs/behaviour.md,
// "The scan journal"); and the most bytes, since a line of escapes and keys typed may be some
// 8 KB: 15 MB whatever the lines hold.
inline constexpr std::size_t kMostKeptJournalLines = 10000;
inline constexpr std::size_t kMostKeptJournalBytes = 15 * 1024 * 1024;

// The lines not yet in their file, in order. Past the bound the oldest are dropped (the lines a
// person asks about are the last scans); a line in their place says how many, from when to when.
class TJournalBacklog {
public:
    explicit TJournalBacklog(std::size_t most = kMostKeptJournalLines, std::size_t mostBytes = kMostKeptJournalBytes)
        : most_(most), mostBytes_(mostBytes) {}

    void Keep(TJournalEntry entry);
    bool Empty() const { return entries_.empty() && dropped_ == 0; }
    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }  // of the lines kept

    // The next lines to append, all of one day file: the dropped lines' note, if any, first.
    // Views of the lines kept (not copies: a held file is tried again and again), valid until
    // the next Keep or Written.
    struct Batch {
        TJournalDate Date;
        std::vector<std::string_view> Lines;
    };
    Batch Next();
    // The first `lines` of the batch Next gave are in the file.
    void Written(std::size_t lines);

private:
    std::size_t most_;
    std::size_t mostBytes_;
    std::size_t bytes_ = 0;
    std::deque<TJournalEntry> entries_;
    std::size_t dropped_ = 0;
    TJournalEntry firstDropped_, lastDropped_;
    std::string droppedLine_;  // the note of the batch Next gave
};

}  // namespace velorin
