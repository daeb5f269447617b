#pragma once
// A barcode scanner for tests: the far end of the port Velorin listens on, written to as a
// scanner's virtual COM port would be.

#include "platform/unique_handle.h"

#include <string>

namespace testkit {

// A scan that types for about an hour: 100,000 characters, in counts of up to 1,000 each (the
// most a count may ask for).
inline std::string ScanThatTypesForAnHour() {
    std::string scan;
    for (int i = 0; i < 100; ++i) scan += "{x 1000}";
    return scan;
}

class Scanner {
public:
    explicit Scanner(const char* device = "\\\\.\\COM6");
    bool Ready() const { return static_cast<bool>(port_); }
    // Writes the bytes at once.
    bool Send(const std::string& bytes);
    // Writes the bytes one at a time, each when the line would have finished the one before it
    // at `bitsPerSecond` with 10 bits per character (start, 8 data, stop). The pty itself has no
    // bit rate, so the pacing is ours.
    bool SendAtBitRate(const std::string& bytes, int bitsPerSecond);

private:
    plat::UniqueFileHandle port_;
};

// How long `bytes` characters take on the line at `bitsPerSecond` (10 bits each), in seconds.
double WireSeconds(size_t bytes, int bitsPerSecond);

}  // namespace testkit
