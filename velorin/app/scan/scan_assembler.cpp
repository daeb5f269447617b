#include "velorin/app/scan/scan_assembler.h"

#include "platform/code_page_932.h"
#include "velorin/app/scan/received_data.h"

#include <algorithm>

namespace velorin {

int ScanGapFromSetting(std::int64_t stored) {
    if (stored < 0 || stored > kLongestScanGapMs) return kDefaultScanGapMs;
    return static_cast<int>(stored);
}

void TScanAssembler::SetRules(TScanLimits limits, TScanText text, TScanEncoding encoding) {
    chosen_ = Rules{limits, text, encoding};
    if (scans_.empty()) {
        limits_ = limits;
        text_ = text;
        encoding_ = encoding;
        chosen_.reset();
    }
}

void TScanAssembler::Add(std::string_view bytes, std::uint64_t arrivedAt) {
    if (bytes.empty()) return;
    if (chosen_ && scans_.empty()) SetRules(chosen_->Limits, chosen_->Text, chosen_->Encoding);
    const bool startsScan = scans_.empty() || scans_.back().Closed ||
                            (arrivedAt >= scans_.back().LastAt + static_cast<std::uint64_t>(limits_.GapMs) &&
                             !(scans_.back().AwaitsSecondByte && arrivedAt < EndDue(scans_.back())));
    if (startsScan) {
        if (!scans_.empty()) scans_.back().Closed = true;
        scans_.push_back({{}, arrivedAt, arrivedAt, false, false, false, false, {}, {{0, arrivedAt}}});
    }
    Scan& scan = scans_.back();
    scan.LastAt = std::max(scan.LastAt, arrivedAt);
    const bool wasDropping = scan.Dropping;
    std::string_view dropped = bytes;
    if (!wasDropping) {
        const std::size_t zero = bytes.find('\0');
        dropped = zero == std::string_view::npos ? std::string_view() : bytes.substr(zero);
        bytes = bytes.substr(0, zero == std::string_view::npos ? bytes.size() : zero);
        scan.Dropping = zero != std::string_view::npos;
    }
    if (!dropped.empty()) {
        TDroppedBytes& noted = scan.Dropped;
        noted.FromZero += dropped.size();
        const std::size_t room = TDroppedBytes::kMostKept - noted.FromZeroStart.size();
        noted.FromZeroStart.append(dropped.substr(0, std::min(room, dropped.size())));
    }
    if (wasDropping) return;
    scan.Bytes.append(bytes);
    pendingBytes_ += bytes.size();
    scan.Arrivals.push_back({bytes.size(), arrivedAt});
    scan.AwaitsSecondByte = !scan.Dropping && !scan.Bytes.empty() && AwaitsRestOfCharacter(scan.Bytes);
}

// What the scan's bytes are read as so far. Automatic: UTF-8 once they hold a multi-byte
// character and are well-formed (but for the rest of the last), as the block will be decoded.
TKeyTextEncoding TScanAssembler::ReadAs(std::string_view scanBytes) const {
    switch (encoding_) {
    case TScanEncoding::seShiftJis: return TKeyTextEncoding::keShiftJis;
    case TScanEncoding::seUtf8: return TKeyTextEncoding::keUtf8;
    case TScanEncoding::seAutomatic: break;
    }
    const TUtf8Check check = CheckUtf8(scanBytes);
    return check.MultiByte && (check.WellFormed || check.CutAtEnd) ? TKeyTextEncoding::keUtf8
                                                                  : TKeyTextEncoding::keShiftJis;
}

// Only a lead byte at the end can be waiting for its second (a half-width katakana there is a
// whole character), or a byte of 0x80 or above for the rest of a UTF-8 sequence; the whole rule
// is asked then.
bool TScanAssembler::AwaitsRestOfCharacter(std::string_view bytes) const {
    const auto last = static_cast<std::uint8_t>(bytes.back());
    if (last < 0x80) return false;
    const TKeyTextEncoding encoding = ReadAs(bytes);
    if (encoding == TKeyTextEncoding::keShiftJis && !plat::IsLeadByte932(last)) return false;
    return EndsInsideCharacter(bytes, encoding);
}

// The scan at the front has ended: a later one has begun, or the line has been quiet for the
// gap (for the longest wait while a double-byte character's second byte is still to come).
bool TScanAssembler::Ended(const Scan& scan, std::uint64_t now) const { return scan.Closed || now >= EndDue(scan); }

std::uint64_t TScanAssembler::EndDue(const Scan& scan) const {
    const int wait = scan.AwaitsSecondByte ? std::max(limits_.GapMs, limits_.LongestWaitMs) : limits_.GapMs;
    return scan.LastAt + static_cast<std::uint64_t>(wait);
}

bool TScanAssembler::EndsInsideCharacter(std::string_view bytes, TKeyTextEncoding encoding) const {
    return text_ == TScanText::stKeyStrings ? EndsInsideCharacterPair(bytes, encoding)
                                            : EndsInsideDoubleByteCharacter(bytes, encoding);
}

bool TScanAssembler::EndsCleanlyAsRead(std::string_view bytes, TKeyTextEncoding encoding) const {
    return text_ == TScanText::stKeyStrings ? EndsCleanly(bytes, encoding) : EndsCleanlyAsItStands(bytes, encoding);
}

std::optional<TScanBlock> TScanAssembler::Next(std::uint64_t now) {
    if (scans_.empty()) return std::nullopt;
    Scan& scan = scans_.front();
    const bool full = scan.Bytes.size() > limits_.MostBytes;
    if (!full && Ended(scan, now)) {
        TScanBlock block = TakeWhole(scan);
        scans_.pop_front();
        return block;
    }
    const bool waitedLongest = now >= scan.FirstAt + static_cast<std::uint64_t>(limits_.LongestWaitMs);
    if (!full && !waitedLongest) return std::nullopt;
    const std::size_t length = CutLength(scan);
    if (length == 0) {
        // Only an unfinished character or key name so far: it waits for its end or the gap.
        if (waitedLongest) scan.FirstAt = now;
        return std::nullopt;
    }
    TScanBlock block{scan.Bytes.substr(0, length), false, !scan.Begun, {}, TakeArrivals(scan, length), text_,
                     encoding_};
    block.CompleteAt = full ? scan.LastAt : scan.FirstAt + static_cast<std::uint64_t>(limits_.LongestWaitMs);
    scan.Begun = true;
    scan.Bytes.erase(0, length);
    pendingBytes_ -= length;
    // The rest has waited since now at the most (its own arrival times are not kept apart).
    if (waitedLongest) scan.FirstAt = now;
    return block;
}

TScanBlock TScanAssembler::TakeWhole(Scan& scan) {
    const std::uint64_t completeAt = EndDue(scan);
    TScanBlock block{std::move(scan.Bytes), true, !scan.Begun, std::move(scan.Dropped), TakeArrivals(scan, 0),
                     text_, encoding_};
    block.CompleteAt = completeAt;
    pendingBytes_ -= block.Bytes.size();
    // The second byte never came: typed alone, the first would pair with the suffix or the end.
    // (A half-width katakana at the end is a whole character and stays.) A UTF-8 sequence cut
    // short stays: its block is not typed, and the journal keeps its bytes.
    if (!block.Bytes.empty() && plat::IsLeadByte932(static_cast<std::uint8_t>(block.Bytes.back())) &&
        ReadAs(block.Bytes) == TKeyTextEncoding::keShiftJis &&
        EndsInsideCharacter(block.Bytes, TKeyTextEncoding::keShiftJis)) {
        block.Dropped.LoneLeadByte = block.Bytes.substr(block.Bytes.size() - 1);
        block.Bytes.pop_back();
    }
    return block;
}

std::uint64_t TScanAssembler::TakeArrivals(Scan& scan, std::size_t length) {
    // Runs of no bytes (the scan's start, a read of only dropped bytes) hold its time until a
    // byte comes; the first run with bytes is the block's first byte's.
    while (scan.Arrivals.size() > 1 && scan.Arrivals.front().Count == 0) scan.Arrivals.pop_front();
    const std::uint64_t first = scan.Arrivals.front().Time;
    while (length != 0 && !scan.Arrivals.empty()) {
        Scan::Arrival& run = scan.Arrivals.front();
        const std::size_t taken = std::min(length, run.Count);
        run.Count -= taken;
        length -= taken;
        if (run.Count == 0 && scan.Arrivals.size() > 1) scan.Arrivals.pop_front();
    }
    return first;
}

std::size_t TScanAssembler::CutLength(const Scan& scan) const {
    const std::size_t wanted = std::min(scan.Bytes.size(), limits_.MostBytes);
    const std::string_view bytes(scan.Bytes);
    // Back as far as the longest kept string, so that a find of any length is never split.
    const std::size_t heldBack = std::max(limits_.MostHeldBack, longestKept_);
    const std::size_t lowest = wanted > heldBack ? wanted - heldBack : 0;
    const TKeyTextEncoding encoding = ReadAs(bytes);
    const std::vector<bool> split = CutsSplittingKeptWhole(bytes, lowest, wanted);
    for (std::size_t length = wanted; length > lowest; --length) {
        if (!split[length - lowest] && EndsCleanlyAsRead(bytes.substr(0, length), encoding)) return length;
    }
    // Nothing clean near the end (no notation ever closes there): cut where the bound says,
    // unless the block would be a short tail still being written.
    return scan.Bytes.size() > limits_.MostBytes ? wanted : 0;
}

// For each cut from `lowest` to `highest`, whether a kept string runs across it: it begins in the
// bytes before the cut and the bytes after it go on with it, as far as they have come. Each
// start is tried only against the kept strings beginning with its byte.
std::vector<bool> TScanAssembler::CutsSplittingKeptWhole(std::string_view bytes, std::size_t lowest,
                                                         std::size_t highest) const {
    std::vector<bool> split(highest - lowest + 1, false);
    if (keptWhole_.empty() || highest == 0) return split;
    const std::size_t firstStart = lowest + 1 > longestKept_ ? lowest + 1 - longestKept_ : 0;
    for (std::size_t start = firstStart; start < highest; ++start) {
        for (const std::size_t index : keptByFirstByte_[static_cast<std::uint8_t>(bytes[start])]) {
            const std::string* kept = &keptWhole_[index];
            if (start + kept->size() <= lowest + 1) continue;  // ends before every cut tried
            const std::size_t compared = std::min(kept->size(), bytes.size() - start);
            if (bytes.compare(start, compared, *kept, 0, compared) != 0) continue;
            const std::size_t end = std::min(start + kept->size(), highest + 1);
            for (std::size_t cut = std::max(start + 1, lowest); cut < end; ++cut) split[cut - lowest] = true;
        }
    }
    return split;
}

void TScanAssembler::KeepWhole(std::vector<std::string> texts) {
    keptWhole_ = std::move(texts);
    longestKept_ = 0;
    for (auto& kept : keptByFirstByte_) kept.clear();
    for (std::size_t index = 0; index < keptWhole_.size(); ++index) {
        const std::string& kept = keptWhole_[index];
        if (kept.size() < 2) continue;  // one byte is never split
        longestKept_ = std::max(longestKept_, kept.size());
        keptByFirstByte_[static_cast<std::uint8_t>(kept[0])].push_back(index);
    }
}

std::optional<std::uint64_t> TScanAssembler::NextDue() const {
    if (scans_.empty()) return std::nullopt;
    const Scan& scan = scans_.front();
    if (scan.Closed || scan.Bytes.size() > limits_.MostBytes) return scan.LastAt;
    return std::min(EndDue(scan), scan.FirstAt + static_cast<std::uint64_t>(limits_.LongestWaitMs));
}

}  // namespace velorin
