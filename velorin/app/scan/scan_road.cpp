#include "velorin/app/scan/scan_road.h"

#include <algorithm>
#include <utility>

namespace velorin {

std::size_t TScanRoad::AddReader(TScanAssembler& assembler) {
    readers_.push_back({&assembler, std::nullopt});
    return readers_.size() - 1;
}

void TScanRoad::SetReader(std::size_t index, TScanAssembler* assembler) {
    if (readers_.size() <= index) readers_.resize(index + 1);
    readers_[index] = {assembler, std::nullopt};
    if (!assembler && holder_ == index) holder_.reset();
}

std::optional<TScanBlock>& TScanRoad::Waiting(std::size_t reader, std::uint64_t now) {
    Reader& each = readers_[reader];
    if (!each.Waiting && each.Assembler) {
        each.Waiting = each.Assembler->Next(now);
        if (each.Waiting) each.Waiting->Reader = reader;
    }
    return each.Waiting;
}

std::optional<TScanBlock> TScanRoad::Take(std::size_t reader) {
    std::optional<TScanBlock> block = std::exchange(readers_[reader].Waiting, std::nullopt);
    // A block that does not end its scan keeps the road for the rest of that scan.
    holder_ = block->EndsScan ? std::nullopt : std::optional<std::size_t>(reader);
    return block;
}

std::optional<TScanBlock> TScanRoad::Next(std::uint64_t now) {
    if (holder_) {
        if (!Waiting(*holder_, now)) return std::nullopt;
        return Take(*holder_);
    }
    std::optional<std::size_t> first;
    for (std::size_t reader = 0; reader < readers_.size(); ++reader) {
        const std::optional<TScanBlock>& block = Waiting(reader, now);
        if (block && (!first || block->CompleteAt < readers_[*first].Waiting->CompleteAt)) first = reader;
    }
    if (!first) return std::nullopt;
    return Take(*first);
}

std::optional<std::uint64_t> TScanRoad::NextDue() const {
    std::optional<std::uint64_t> due;
    const auto earliest = [&](std::optional<std::uint64_t> time) {
        if (time && (!due || *time < *due)) due = time;
    };
    for (std::size_t reader = 0; reader < readers_.size(); ++reader) {
        if (holder_ && *holder_ != reader) continue;
        const Reader& each = readers_[reader];
        if (!each.Assembler) continue;
        earliest(each.Waiting ? std::optional<std::uint64_t>(each.Waiting->CompleteAt) : each.Assembler->NextDue());
    }
    // Behind a cut scan the others wait for its end; the road is asked again then.
    return due;
}

bool TScanRoad::Pending() const {
    return std::any_of(readers_.begin(), readers_.end(),
                       [](const Reader& each) {
                           return each.Waiting || (each.Assembler && each.Assembler->PendingBytes() != 0);
                       });
}

}  // namespace velorin
