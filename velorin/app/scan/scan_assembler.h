#pragma once
// Puts received bytes back together into scans and hands them on as blocks to type.
// Owns: the bytes not yet handed on, when they arrived, and the rules in force (TScanLimits,
// TScanText). Portable: times are ms of a clock the caller passes in.
//
// Promises:
//   - A scan ends where the line was quiet for GapMs: a byte that arrived less than GapMs after
//     the one before belongs to the same scan, whenever it was read.
//   - While a scan's bytes end in the first byte of a double-byte character the gap does not end
//     it: the second byte is awaited up to LongestWaitMs, then the lone byte is dropped. A scan
//     read as UTF-8 (TScanEncoding) waits so for the rest of a 2- to 4-byte sequence, and keeps
//     a sequence still cut then (its block is refused when it is decoded).
//   - A line that never goes quiet still flows: a block goes once it holds MostBytes or its
//     oldest byte waited LongestWaitMs. Such a block does not end its scan (EndsScan false).
//   - That cut moves back, up to MostHeldBack bytes (or the longest string KeepWhole names, if
//     longer), so that it splits no double-byte character, no key-string notation and nothing
//     KeepWhole names; the rest waits for the next block.
//   - A zero byte ends a scan's text: it and the scan's later bytes are dropped and counted.
//   - Blocks come in the order received.
// Why scans come in pieces, and the limits' figures: see docs/behaviour.md, "Scans kept whole".

#include "velorin/app/scan/scan_encoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin {

// [RX_DATA] ScanGap, ms: 0 to kLongestScanGapMs (0: every read is a block of its own); anything
// else reads as kDefaultScanGapMs.
inline constexpr int kDefaultScanGapMs = 50;
inline constexpr int kLongestScanGapMs = 1000;
int ScanGapFromSetting(std::int64_t stored);

struct TScanLimits {
    int GapMs = kDefaultScanGapMs;  // ms; 0: every Add is a scan of its own, handed on at once
    std::size_t MostBytes = 4096;   // bytes in a block; more than any code holds
    int LongestWaitMs = 1000;       // ms a byte waits at the most before its block goes
    // Bytes a cut may move back to keep a character, a key name or a find whole; with no clean
    // cut within them a full block is cut at MostBytes, a timed one waits.
    std::size_t MostHeldBack = 64;
};

// How the blocks' text will be read, which decides what pairs with what: as key strings (a "{"
// opens a key name, "+" waits for its key), or as it stands, where only double-byte characters
// pair.
enum class TScanText : std::uint8_t { stKeyStrings, stAsItStands };

// What a scan lost, told with its final block (for the journal; typing never sees it).
struct TDroppedBytes {
    // The most bytes from a zero byte on that are kept to be shown; they are all counted.
    static constexpr std::size_t kMostKept = 64;
    std::string LoneLeadByte;  // the first byte of a double-byte character whose second never came
    std::size_t FromZero = 0;  // the zero byte and every byte of the scan after it
    std::string FromZeroStart;  // the first kMostKept of those
    bool Any() const { return !LoneLeadByte.empty() || FromZero != 0; }
};

struct TScanBlock {
    std::string Bytes;  // up to a zero byte (which ends the scan's text; the rest is dropped)
    bool EndsScan = true;  // false for a block cut by a bound: no suffix after it
    bool BeginsScan = true;  // false for the blocks after a cut: no prefix before it
    TDroppedBytes Dropped;  // only in a scan's final block
    std::uint64_t ArrivedAt = 0;  // when its first byte arrived (of its scan's, if it has none)
    TScanText Text = TScanText::stKeyStrings;  // how its scan was read, and so how it is typed
    TScanEncoding Encoding = TScanEncoding::seShiftJis;  // what its scan's bytes were read as
    // When it was complete: its scan's gap passed after its last byte, or the bound that cut it
    // was reached. Several readers' blocks are typed in this order (scan_road.h).
    std::uint64_t CompleteAt = 0;
    std::size_t Reader = 0;  // which reader it came from: 0 for reader 1 (scan_road.h)
};

class TScanAssembler {
public:
    explicit TScanAssembler(TScanLimits limits, TScanText text = TScanText::stKeyStrings,
                            TScanEncoding encoding = TScanEncoding::seShiftJis)
        : limits_(limits), text_(text), encoding_(encoding) {}

    // Byte strings a cut must not split (the replacement rules' finds), so that a rule finds in a
    // scan's blocks what it finds in the whole scan.
    void KeepWhole(std::vector<std::string> texts);

    // Bytes that arrived together at `arrivedAt`, in the order received.
    void Add(std::string_view bytes, std::uint64_t arrivedAt);

    // The next block ready at `now`, if any; blocks come in the order received. A scan's final
    // block drops a lone first byte of a double-byte character at its end: its second byte never
    // came.
    std::optional<TScanBlock> Next(std::uint64_t now);

    // When Next may have a block without more bytes coming; none while nothing waits.
    std::optional<std::uint64_t> NextDue() const;

    std::size_t PendingBytes() const { return pendingBytes_; }
    // The rules in force.
    const TScanLimits& Limits() const { return limits_; }
    TScanText Text() const { return text_; }

    // New rules, from the next scan on: taken up when bytes come while no scan is held, so that
    // no scan is read under two rules. Until then the last rules chosen are these.
    void SetRules(TScanLimits limits, TScanText text, TScanEncoding encoding = TScanEncoding::seShiftJis);
    const TScanLimits& ChosenLimits() const { return chosen_ ? chosen_->Limits : limits_; }
    TScanText ChosenText() const { return chosen_ ? chosen_->Text : text_; }
    TScanEncoding ChosenEncoding() const { return chosen_ ? chosen_->Encoding : encoding_; }

private:
    struct Scan {
        std::string Bytes;
        std::uint64_t FirstAt = 0;  // arrival of its oldest byte not handed on
        std::uint64_t LastAt = 0;   // arrival of its newest byte
        bool Closed = false;        // a later scan has begun
        bool Dropping = false;      // a zero byte came: the rest of the scan is dropped
        bool AwaitsSecondByte = false;  // it ends in the first byte of a double-byte character
        bool Begun = false;  // a block of it has been handed on
        TDroppedBytes Dropped;
        // When its bytes not handed on arrived: so many bytes, in order, at that time (one a read).
        struct Arrival {
            std::size_t Count = 0;
            std::uint64_t Time = 0;
        };
        std::deque<Arrival> Arrivals;
    };

    // When the first of the scan's bytes not handed on arrived; forgets the first `length`.
    static std::uint64_t TakeArrivals(Scan& scan, std::size_t length);

    TScanBlock TakeWhole(Scan& scan);
    std::size_t CutLength(const Scan& scan) const;
    TKeyTextEncoding ReadAs(std::string_view scanBytes) const;
    bool AwaitsRestOfCharacter(std::string_view bytes) const;
    bool EndsInsideCharacter(std::string_view bytes, TKeyTextEncoding encoding) const;
    bool EndsCleanlyAsRead(std::string_view bytes, TKeyTextEncoding encoding) const;
    std::vector<bool> CutsSplittingKeptWhole(std::string_view bytes, std::size_t lowest, std::size_t highest) const;
    bool Ended(const Scan& scan, std::uint64_t now) const;
    std::uint64_t EndDue(const Scan& scan) const;

    TScanLimits limits_;
    TScanText text_;
    TScanEncoding encoding_;
    std::vector<std::string> keptWhole_;
    std::size_t longestKept_ = 0;
    std::array<std::vector<std::size_t>, 256> keptByFirstByte_;  // indices into keptWhole_: copies stay right
    struct Rules {
        TScanLimits Limits;
        TScanText Text;
        TScanEncoding Encoding;
    };
    std::optional<Rules> chosen_;  // waiting for the scans held to be handed on
    std::deque<Scan> scans_;
    std::size_t pendingBytes_ = 0;
};

}  // namespace velorin
