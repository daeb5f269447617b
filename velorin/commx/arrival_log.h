#pragma once
// When received bytes arrived. The receive thread notes, each time it finds new bytes, how many
// had arrived in all since the port was opened and when; the owner thread asks, for the bytes a
// read has just handed over, at what times they came. So scans can be told apart by the quiet
// gaps they had on the line, however late the owner thread gets to them. Portable; the two
// sides may call from different threads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace velorin {

// `Count` bytes, in stream order, that had arrived by `Time` (milliseconds of the driver's clock).
struct TArrivalRun {
    std::size_t Count = 0;
    std::uint64_t Time = 0;

    bool operator==(const TArrivalRun&) const = default;
};

class TArrivalLog {
public:
    // Receive side: by `time`, `arrivedTotal` bytes had arrived since the port was opened. A
    // total no larger than one noted or taken before adds nothing.
    void Note(std::uint64_t arrivedTotal, std::uint64_t time);

    // Owner side: the arrival times of the `count` bytes from stream position `first` (the bytes
    // a read has just handed over), oldest first. Bytes no note covers yet arrived by `now`.
    // Notes about those bytes and earlier ones are forgotten.
    std::vector<TArrivalRun> Take(std::uint64_t first, std::size_t count, std::uint64_t now);

    // A new stream (the port was opened again).
    void Reset();

    // Notes kept at the most: beyond it the oldest go, and their bytes take a later time. At one
    // note per poll of the receive thread this is minutes of data the owner has not read.
    static constexpr std::size_t kMostNotes = 65536;

private:
    struct Note_ {
        std::uint64_t ArrivedTotal;
        std::uint64_t Time;
    };

    std::mutex lock_;
    std::deque<Note_> notes_;
    std::uint64_t takenUpTo_ = 0;  // stream position up to which bytes have been handed over
};

}  // namespace velorin
