#pragma once
// Puts received bytes back together into scans. A reader sends one scan as a burst; the line
// and the driver hand it over in pieces (a byte at a time at the pace of the line, or a USB
// adapter's chunks some 16 ms apart). A scan ends where the line has been quiet for the gap:
// bytes that arrived less than the gap after the one before belong to the same scan, whenever
// they were read. Only then does the scan's suffix (CR/LF) belong after it.
//
// A reader, an adapter or a loaded machine may pause anywhere, between the two bytes of a
// double-byte character too: while the bytes so far end in the first byte of one, the gap does
// not end the scan, and its second byte is awaited up to the longest wait. Only then is the lone
// first byte dropped.
//
// Two bounds keep a line that never goes quiet flowing: a block is handed on once it holds the
// largest block or its oldest byte has waited the longest wait; such a block is not the end of
// its scan. The cut is moved back (a little) so that it splits no double-byte character, no
// key-string notation and nothing a replacement rule finds (KeepWhole); the rest waits for the
// next block.
//
// Portable: times are milliseconds of a clock the caller passes in.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin {

// The gap when the settings file holds none, or one out of range: long enough to keep a USB
// adapter's 16 ms chunks and a slow line's bytes together with margin, far shorter than the
// hundreds of milliseconds between two scans a person makes.
inline constexpr int kDefaultScanGapMs = 50;
// The largest gap the settings file may ask for; anything above reads as the default.
inline constexpr int kLongestScanGapMs = 1000;
// The stored gap, or the default for a value out of range (negative, or above the longest).
// 0 is a valid gap: every read is a block of its own.
int ScanGapFromSetting(std::int64_t stored);

struct TScanLimits {
    int GapMs = kDefaultScanGapMs;  // 0: every Add is a scan of its own, handed on at once
    // More than the largest codes in use (a QR code holds at most 2,953 bytes, PDF417 1,850,
    // Data Matrix 1,556) and than a driver's usual input queue, so a scan is cut only when the
    // line streams without a pause.
    std::size_t MostBytes = 4096;
    // Long beyond any gap, short enough that typing of a long stream starts within a second.
    int LongestWaitMs = 1000;
    // How far back a cut may move to keep a character or a key name whole.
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
};

class TScanAssembler {
public:
    explicit TScanAssembler(TScanLimits limits, TScanText text = TScanText::stKeyStrings)
        : limits_(limits), text_(text) {}

    // Byte strings a cut must not split (the replacement rules' finds), so that a rule finds in a
    // scan's blocks what it finds in the whole scan.
    void KeepWhole(std::vector<std::string> texts) { keptWhole_ = std::move(texts); }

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
    void SetRules(TScanLimits limits, TScanText text);
    const TScanLimits& ChosenLimits() const { return chosen_ ? chosen_->Limits : limits_; }
    TScanText ChosenText() const { return chosen_ ? chosen_->Text : text_; }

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
    bool EndsInsideCharacter(std::string_view bytes) const;
    bool EndsCleanlyAsRead(std::string_view bytes) const;
    bool SplitsKeptWhole(std::string_view bytes, std::size_t cut) const;
    bool Ended(const Scan& scan, std::uint64_t now) const;
    std::uint64_t EndDue(const Scan& scan) const;

    TScanLimits limits_;
    TScanText text_;
    std::vector<std::string> keptWhole_;
    struct Rules {
        TScanLimits Limits;
        TScanText Text;
    };
    std::optional<Rules> chosen_;  // waiting for the scans held to be handed on
    std::deque<Scan> scans_;
    std::size_t pendingBytes_ = 0;
};

}  // namespace velorin
