#pragma once
// The driver work of the two worker threads, apart from the threads so that tests run it on a
// fake driver. Portable. Owns:
//   - the receive thread's comm-event loop (RunReceiveLoop);
//   - one transmit block's write loop (WriteBlock);
//   - the half-duplex RTS switching (BeginHalfDuplexSend, EndHalfDuplexSend);
//   - the line-error report (ReportLineErrors).
// What they find goes to a CommNotifier as CXM_RECEIVE, CXM_BREAK, CXM_ERROR or CXM_GONE.

#include "velorin/commx/arrival_log.h"
#include "velorin/commx/comm_driver.h"
#include "velorin/commx/comm_types.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace velorin {

// Where the threads' notifications go: CXM_RECEIVE, CXM_BREAK or CXM_ERROR with its lParam.
class CommNotifier {
public:
    virtual ~CommNotifier() = default;
    virtual void Notify(std::uint32_t message, std::uint32_t lParam) = 0;
};

// How often the receive loop looks at the input queue when the driver cannot wait for comm
// events (Wine ends every wait on a pty at once with no event).
inline constexpr int kReceivePollMs = 5;

// What the owner thread's reads have taken from the port, for the receive thread to tell bytes
// that arrived from bytes that were read: bytes arrived = bytes read + bytes waiting, counted
// only when no read ran meanwhile.
class TReadTally {
public:
    void BeginRead() { reads_.fetch_add(1, std::memory_order_acq_rel); }
    void EndRead(std::uint64_t bytes) {
        consumed_.fetch_add(bytes, std::memory_order_acq_rel);
        reads_.fetch_add(1, std::memory_order_acq_rel);
    }
    // A mark to compare before and after a look at the input queue: odd while a read runs.
    std::uint32_t Mark() const { return reads_.load(std::memory_order_acquire); }
    std::uint64_t Consumed() const { return consumed_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> consumed_{0};
    std::atomic<std::uint32_t> reads_{0};
};

// Reads and clears the line errors; reports overrun, parity and framing errors, if any.
void ReportLineErrors(CommDriver& driver, PortHandle port, CommNotifier& notifier);

// The receive thread's loop: waits for comm events on `port` with `wake` (auto-reset, also
// signalled to stop) and reports each wake in the order error, break, data, each notification
// handed to the notifier. A port that stops answering (its device has gone) is reported once
// (CXM_GONE); the loop then waits for the stop. Ends when `terminated` is found set, then clears the event mask and
// gives a wait still pending up to 100 ms to end. `mask` receives the events of each wait; like
// `wake`, it must outlive the loop's last wait. `reads` tells new bytes from unread ones; each
// time new bytes are found, how many have arrived in all and when goes into `arrivals`.
void RunReceiveLoop(CommDriver& driver, PortHandle port, CommIo& wake, std::uint32_t& mask,
                    const std::atomic<bool>& terminated, const TReadTally& reads, TArrivalLog& arrivals,
                    CommNotifier& notifier);

// Writes one transmit block with `io` (manual-reset), the driver call itself under `writeLock`.
// A write that fails at once is reported and given up; one that fails in the background is
// reported and its rest tried again; one that ends short without error is done. Stops trying
// when `stop` returns true; it is also asked under `writeLock` just before each write starts.
template <typename StopCondition>
void WriteBlock(CommDriver& driver, PortHandle port, CommIo& io, std::mutex& writeLock, const std::uint8_t* data,
                std::uint32_t count, StopCondition stop, CommNotifier& notifier);

void BeginHalfDuplexSend(CommDriver& driver, PortHandle port, TCommFlowCtrls flow, int charTime);
void EndHalfDuplexSend(CommDriver& driver, PortHandle port, TCommFlowCtrls flow, int charTime);

template <typename StopCondition>
void WriteBlock(CommDriver& driver, PortHandle port, CommIo& io, std::mutex& writeLock, const std::uint8_t* data,
                std::uint32_t count, StopCondition stop, CommNotifier& notifier) {
    while (!stop()) {
        driver.ResetIo(io);
        std::uint32_t written = 0;
        IoResult result;
        {
            // Looked at again under the lock: a purge that has taken the lock since the look above
            // has no write left to abort, so no write may start after it.
            std::lock_guard<std::mutex> lock(writeLock);
            if (stop()) return;
            result = driver.WriteFile(port, data, count, io, written);
        }
        if (result == IoResult::Done) return;
        if (result == IoResult::Failed) {
            ReportLineErrors(driver, port, notifier);
            return;
        }
        // Ends at the latest when the write time-out runs out or a purge aborts it.
        driver.WaitIo(io, -1);
        written = 0;
        if (driver.GetOverlappedResult(port, io, written) == IoResult::Done) return;
        ReportLineErrors(driver, port, notifier);
        if (written >= count) return;
        data += written;
        count -= written;
    }
}

}  // namespace velorin
