#include "velorin/app/scan/scan_scheduler.h"

#include "platform/scoped_flag.h"

#include <algorithm>
#include <optional>

namespace velorin {

std::uint32_t ScanTimerDelayMs(std::uint64_t dueMs, std::uint64_t nowMs) {
    const std::uint64_t delay = dueMs > nowMs ? dueMs - nowMs : 0;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(delay, kShortestScanTimerMs, kLongestScanTimerMs));
}

void TScanScheduler::BytesAdded() {
    // A running handling takes the new bytes in turn; a message on its way will.
    if (posted_ || handling_) return;
    posted_ = seam_.PostScanHandling();
}

void TScanScheduler::PortActionsOver() {
    if (!putOff_) return;
    putOff_ = false;
    BytesAdded();
}

void TScanScheduler::HandleScans() {
    posted_ = false;
    // Inside a block's typing: the handling up the stack takes what came, after that block.
    if (handling_) return;
    // The scan timer is left running: it only comes back here until the action is over.
    if (seam_.PortActionRuns()) {
        putOff_ = true;
        return;
    }
    {
        // Cleared however the loop ends: a handling left marked would type nothing ever again.
        const plat::ScopedFlag handling(handling_);
        // The loop below takes whatever is ready; the timer is set again for what is left.
        seam_.StopScanTimer();
        while (!seam_.ProgramEnding()) {
            seam_.ReadWaitingBytes();
            const std::optional<TScanBlock> block = road_.Next(seam_.ScanClockMs());
            if (!block) break;
            try {
                seam_.RouteBlock(*block);
            } catch (...) {
                seam_.RouteFailed();
            }
        }
    }
    seam_.BlocksRouted();
    if (seam_.ProgramEnding()) return;
    if (const std::optional<std::uint64_t> due = road_.NextDue()) {
        seam_.StartScanTimer(ScanTimerDelayMs(*due, seam_.ScanClockMs()));
    }
}

}  // namespace velorin
