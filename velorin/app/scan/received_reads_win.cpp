#include "velorin/app/scan/received_reads_win.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velorin {

void ReadReceivedInto(TCommX& port, TScanAssembler& assembler, int count) {
    // Past this much unhandled data the bytes wait in the driver (and its flow control), not here.
    constexpr std::size_t kMostPendingBytes = 1 << 20;
    if (count <= 0 || assembler.PendingBytes() >= kMostPendingBytes) return;
    std::vector<char> buffer(static_cast<size_t>(count), '\0');
    const std::int32_t read = port.Read(buffer.data(), count);
    // A failed read has nothing to type: no suffix either, which would submit an empty code.
    if (read <= 0) return;
    const std::string_view bytes(buffer.data(), static_cast<size_t>(read));
    if (assembler.Limits().GapMs == 0) {
        assembler.Add(bytes, port.NowMs());  // one read, one block
        return;
    }
    size_t offset = 0;
    for (const TArrivalRun& run : port.LastReadArrivals()) {
        const size_t runBytes = std::min(run.Count, bytes.size() - offset);
        assembler.Add(bytes.substr(offset, runBytes), run.Time);
        offset += runBytes;
    }
    if (offset < bytes.size()) assembler.Add(bytes.substr(offset), port.NowMs());
}

void ReadWaitingInto(TCommX& port, TScanAssembler& assembler) {
    if (const std::int32_t waiting = port.InputQueueCount(); waiting > 0) ReadReceivedInto(port, assembler, waiting);
}

}  // namespace velorin
