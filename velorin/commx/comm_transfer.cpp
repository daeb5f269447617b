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

// Counts what has arrived in all (bytes read so far plus bytes waiting), when no read ran while
// the queue was looked at, and notes it with the time.
class ArrivalCounter {
public:
    ArrivalCounter(CommDriver& driver, const TReadTally& reads, TArrivalLog& arrivals)
        : driver_(driver), reads_(reads), arrivals_(arrivals) {}

    // Looks at the line; false when the port has gone. `errors` gets the line errors, `arrived`
    // whether more bytes have come in all than at the last look that could count them.
    bool Look(PortHandle port, std::uint32_t& errors, bool& arrived) {
        const std::uint32_t markBefore = reads_.Mark();
        const std::uint64_t readBefore = reads_.Consumed();
        std::uint32_t inQueue = 0;
        if (!driver_.ClearCommError(port, errors, inQueue)) return false;
        const std::uint64_t now = driver_.NowMs();
        arrived = false;
        // A read that ran meanwhile leaves the count undecided until the next look.
        if (markBefore % 2 == 0 && reads_.Mark() == markBefore) {
            const std::uint64_t total = readBefore + inQueue;
            if (total > arrived_) {
                arrived = true;
                arrivals_.Note(total, now);
            }
            arrived_ = total;
        }
        return true;
    }

private:
    CommDriver& driver_;
    const TReadTally& reads_;
    TArrivalLog& arrivals_;
    std::uint64_t arrived_ = 0;
};

// One look while polling: a character counts as arrived when more bytes have come in all than at
// the last look, a break when the line errors say so. A port that does not answer has gone: it
// is reported, and the thread waits for Close.
void PollOnce(CommDriver& driver, PortHandle port, CommIo& wake, ArrivalCounter& counter, CommNotifier& notifier) {
    std::uint32_t errors = 0;
    bool arrived = false;
    if (!counter.Look(port, errors, arrived)) {
        notifier.Notify(CXM_GONE, 0);
        driver.WaitIo(wake, -1);
        return;
    }
    ReportWake(errors, ((errors & kCeBreak) ? kEvBreak : 0u) | (arrived ? kEvRxChar : 0u), notifier);
}

// After a wait that brought no event: true when the port still answers and is to be polled from
// now on; false when it has gone, which is reported before the thread waits for Close.
bool PollFromNowOn(CommDriver& driver, PortHandle port, CommIo& wake, CommNotifier& notifier) {
    std::uint32_t errors = 0, inQueue = 0;
    if (driver.ClearCommError(port, errors, inQueue)) {
        ReportWake(errors, 0, notifier);
        return true;
    }
    notifier.Notify(CXM_GONE, 0);
    driver.WaitIo(wake, -1);
    return false;
}

// Ends a background wait that may still be pending; its record must not go before it has.
void EndBackgroundWait(CommDriver& driver, PortHandle port, CommIo& wake, bool waitMayRun) {
    driver.SetCommMask(port, 0);
    std::uint32_t bytes = 0;
    for (int i = 0; waitMayRun && i < 10 && driver.GetOverlappedResult(port, wake, bytes) == IoResult::Pending; ++i) {
        driver.WaitIo(wake, 10);
    }
}

}  // namespace

void RunReceiveLoop(CommDriver& driver, PortHandle port, CommIo& wake, std::uint32_t& mask,
                    const std::atomic<bool>& terminated, const TReadTally& reads, TArrivalLog& arrivals,
                    CommNotifier& notifier) {
    bool polling = false;
    bool waitMayRun = false;  // a wait was left pending when Close woke us
    ArrivalCounter counter(driver, reads, arrivals);
    while (!Stopping(terminated)) {
        if (polling) {
            // Stands in for the comm-event wait when the driver cannot wait (Wine ends every wait
            // on a pty at once with no event): a character counts as arrived when more bytes have
            // come in all than at the last look, so unread data is not reported again and again
            // while a byte that follows a read one is; a break when the line errors say so.
            driver.WaitIo(wake, kReceivePollMs);  // signalled early by Close
            if (Stopping(terminated)) break;
            PollOnce(driver, port, wake, counter, notifier);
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
            polling = PollFromNowOn(driver, port, wake, notifier);
            continue;
        }
        std::uint32_t errors = 0;
        bool arrived = false;
        counter.Look(port, errors, arrived);
        ReportWake(errors, mask, notifier);
    }
    EndBackgroundWait(driver, port, wake, waitMayRun);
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
