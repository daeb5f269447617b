#pragma once
// One road for the scans of several readers: each reader has its own assembler (its gap, its
// notation, its rules' finds kept whole); the road hands their blocks on one at a time.
// Owns: each reader's next block, taken from its assembler and waiting for its turn, and which
// reader's scan is on the road. Portable.
//
// Promises:
//   - Whole scans in the order they were complete (TScanBlock::CompleteAt); at the same moment,
//     the lower reader first.
//   - A scan cut into blocks holds the road from its first block to its last: no block of another
//     reader comes between them, so two scans' keys never mix in the target.
//   - Each reader's blocks come in its assembler's order; each block carries its reader's index.
//   - With one reader the road hands on its assembler's blocks as they come.

#include "velorin/app/scan/scan_assembler.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velorin {

class TScanRoad {
public:
    TScanRoad() = default;
    explicit TScanRoad(TScanAssembler& firstReader) { AddReader(firstReader); }
    TScanRoad(const TScanRoad&) = delete;
    TScanRoad& operator=(const TScanRoad&) = delete;

    // The next reader, index Readers() before the call; the assembler must outlive the road's use.
    std::size_t AddReader(TScanAssembler& assembler);
    // The reader at `index` (a reader's number less 1): its assembler, or none to take it off the
    // road (its waiting block goes with it, and a cut scan of it no longer holds the road).
    void SetReader(std::size_t index, TScanAssembler* assembler);
    std::size_t Readers() const { return readers_.size(); }

    // The block whose turn it is at `now`, if any.
    std::optional<TScanBlock> Next(std::uint64_t now);
    // When Next may have a block without more bytes coming; none while nothing waits.
    std::optional<std::uint64_t> NextDue() const;
    // Bytes waiting on the road or in an assembler.
    bool Pending() const;

private:
    struct Reader {
        TScanAssembler* Assembler = nullptr;
        std::optional<TScanBlock> Waiting;  // taken from the assembler, its turn not yet come
    };
    // The reader's waiting block, taken from its assembler when it has none yet.
    std::optional<TScanBlock>& Waiting(std::size_t reader, std::uint64_t now);
    std::optional<TScanBlock> Take(std::size_t reader);

    std::vector<Reader> readers_;
    std::optional<std::size_t> holder_;  // the reader whose cut scan is on the road
};

}  // namespace velorin
