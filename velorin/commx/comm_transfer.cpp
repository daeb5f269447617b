#include "velorin/commx/comm_transfer.h"


namespace velorin {

void ReportLineErrors(CommDriver& driver, PortHandle port, CommNotifier& notifier) {
    std::uint32_t errors = 0, inQueue = 0;
    if (!driver.ClearCommError(port, errors, inQueue)) return;
    if (errors & kReportedErrors) notifier.Notify(CXM_ERROR, errors & kReportedErrors);
}

namespace {

void ReportWake(std::uint32_t errors, std::uint32_t mask, CommNotifier& notifier) {
    if (errors & kReportedErrors) notifier.Notify(CXM_ERROR, errors & kReportedErrors);
    if (mask & kEvBreak) notifier.Notify(CXM_BREAK, mask);
    if (mask & kEvRxChar) notifier.Notify(CXM_RECEIVE, 0);
}

bool Stopping(const std::atomic<bool>& terminated) { return terminated.load(std::memory_order_acquire); }

// Stands in for the comm-event wait when the driver cannot wait: a character counts as arrived
// when more bytes have come in all (read so far plus waiting) than at the last round, so that
// unread data is not reported again and again while a byte that follows a read one is. A
// break counts as detected when the line errors say so.
class QueuePoller {
public:
    explicit QueuePoller(const std::atomic<std::uint64_t>& consumed) : consumed_(consumed) {}

    // One round; false when the port has gone.
    bool Poll(CommDriver& driver, PortHandle port, CommNotifier& notifier) {
        const std::uint64_t readBefore = consumed_.load(std::memory_order_acquire);
        std::uint32_t errors = 0, inQueue = 0;
        if (!driver.ClearCommError(port, errors, inQueue)) return false;
        const std::uint64_t readAfter = consumed_.load(std::memory_order_acquire);
        std::uint32_t mask = 0;
        if (errors & kCeBreak) mask |= kEvBreak;
        // A read that ran meanwhile leaves the count undecided until the next round.
        if (readBefore == readAfter) {
            const std::uint64_t arrived = readAfter + inQueue;
            if (arrived > arrived_) mask |= kEvRxChar;
            arrived_ = arrived;
        }
        ReportWake(errors, mask, notifier);
        return true;
    }

private:
    const std::atomic<std::uint64_t>& consumed_;
    std::uint64_t arrived_ = 0;
};

}  // namespace

void RunReceiveLoop(CommDriver& driver, PortHandle port, CommIo& wake, std::uint32_t& mask,
                    const std::atomic<bool>& terminated, const std::atomic<std::uint64_t>& consumed,
                    CommNotifier& notifier) {
    bool polling = false;
    bool waitMayRun = false;  // a wait was left pending when Close woke us
    QueuePoller poller(consumed);
    while (!Stopping(terminated)) {
        if (polling) {
            driver.WaitIo(wake, kReceivePollMs);  // signalled early by Close
            if (Stopping(terminated)) break;
            if (!poller.Poll(driver, port, notifier)) {
                driver.WaitIo(wake, -1);  // the device has gone: wait for Close
            }
            continue;
        }
        mask = 0;
        const IoResult result = driver.WaitCommEvent(port, mask, wake);
        const bool failedAtOnce = result == IoResult::Failed;
        if (result == IoResult::Pending) {
            driver.WaitIo(wake, -1);
        } else if (result == IoResult::Done) {
            // A wait that ends at once still signals its event; the next wait must not see it.
            driver.ResetIo(wake);
        }
        if (Stopping(terminated)) {
            waitMayRun = result == IoResult::Pending;
            break;
        }
        if (failedAtOnce || mask == 0) {
            // No event came of the wait. A port that still answers cannot wait for comm events
            // (Wine on a pty): poll it from now on instead of spinning on waits that end at once.
            // A port that does not answer has gone: wait for Close.
            std::uint32_t errors = 0, inQueue = 0;
            if (driver.ClearCommError(port, errors, inQueue)) {
                polling = true;
                ReportWake(errors, 0, notifier);
            } else {
                driver.WaitIo(wake, -1);
            }
            continue;
        }
        std::uint32_t errors = 0, inQueue = 0;
        driver.ClearCommError(port, errors, inQueue);
        ReportWake(errors, mask, notifier);
    }
    // Ends a background wait that may still be pending; its record must not go before it has.
    driver.SetCommMask(port, 0);
    std::uint32_t bytes = 0;
    for (int i = 0; waitMayRun && i < 10 && driver.GetOverlappedResult(port, wake, bytes) == IoResult::Pending; ++i) {
        driver.WaitIo(wake, 10);
    }
}

void BeginHalfDuplexSend(CommDriver& driver, PortHandle port, TCommFlowCtrls flow, int charTime) {
    if (flow != cfcHalfHigh && flow != cfcHalfLow) return;
    driver.Pause(50);
    driver.EscapeCommFunction(port, flow == cfcHalfHigh ? kSetRts : kClrRts);
    driver.Pause(charTime);
}

void EndHalfDuplexSend(CommDriver& driver, PortHandle port, TCommFlowCtrls flow, int charTime) {
    if (flow != cfcHalfHigh && flow != cfcHalfLow) return;
    driver.Pause(charTime);
    driver.EscapeCommFunction(port, flow == cfcHalfHigh ? kClrRts : kSetRts);
}

}  // namespace velorin
