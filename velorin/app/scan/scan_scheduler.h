#pragma once
// When the assembled scans are handled: from the message loop, never from a sleep. Portable; the
// window wires the seam to PostMessage, SetTimer and KillTimer.
// Owns: whether a handling message is on its way and whether the handling runs.
//
// Promises:
//   - Bytes added post one handling message (none while one is on its way).
//   - The handling takes every block ready to be typed or shown, one at a time, in order; then,
//     while bytes still wait for their scan's end, sets the timer for when the next is due.
//   - Typing or showing a block handles messages (between keys, in a port read, in a box), so
//     the handling message, the timer and the receive handler may come in meanwhile: their
//     bytes wait in the assembler, and the handling already running takes them after the block
//     at hand. It is never entered from inside itself.
//   - Nor is it run inside a port action (an open or close handles messages while it waits):
//     a scan typed there would hold the action up for as long as its typing lasts, and with it
//     the tray's state and that reader's next open. Its blocks wait for PortActionsOver.
//   - Once the program is ending nothing more is typed and no timer is set.

#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/scan/scan_road.h"

#include <cstdint>

namespace velorin {

// The timer's bounds, ms: a timer of 0 would not wait at all.
inline constexpr std::uint32_t kShortestScanTimerMs = 1;
inline constexpr std::uint32_t kLongestScanTimerMs = 60000;

// The timer's delay for a block due at `dueMs` when it is `nowMs`, in the bounds above.
std::uint32_t ScanTimerDelayMs(std::uint64_t dueMs, std::uint64_t nowMs);

// What the scheduler drives. PostHandling and the timer lead to TScanScheduler::HandleScans.
class TScanSchedulerSeam {
public:
    virtual ~TScanSchedulerSeam() = default;
    // Posts the handling message; false when the system refuses the post.
    virtual bool PostScanHandling() = 0;
    // Sets the timer that calls HandleScans once, after `delayMs` (replacing a running one), or
    // stops it.
    virtual void StartScanTimer(std::uint32_t delayMs) = 0;
    virtual void StopScanTimer() = 0;
    // The program is ending (its exit command ran, maybe inside a block's typing).
    virtual bool ProgramEnding() = 0;
    // The clock of the assembler's arrival times.
    virtual std::uint64_t ScanClockMs() = 0;
    // Reads what waits in the driver into the assembler: it may still belong to the scan at hand.
    virtual void ReadWaitingBytes() = 0;
    // Types the block, or shows it. Handles messages meanwhile.
    virtual void RouteBlock(const TScanBlock& block) = 0;
    // RouteBlock raised: called inside the catch block (the error's box, while the blocks behind
    // it wait).
    virtual void RouteFailed() = 0;
    // Every ready block has been handled: the moment for work that must not hold typing up.
    virtual void BlocksRouted() = 0;
    // A port action (an open or a close, of any reader) runs, maybe further up the stack.
    virtual bool PortActionRuns() { return false; }
};

class TScanScheduler {
public:
    // One reader's scans.
    TScanScheduler(TScanAssembler& assembler, TScanSchedulerSeam& seam) : ownRoad_(assembler), road_(ownRoad_), seam_(seam) {}
    // Several readers' scans, on their one road.
    TScanScheduler(TScanRoad& road, TScanSchedulerSeam& seam) : road_(road), seam_(seam) {}
    TScanScheduler(const TScanScheduler&) = delete;
    TScanScheduler& operator=(const TScanScheduler&) = delete;

    // Bytes went into the assembler (the receive handler).
    void BytesAdded();
    // The handling message or the timer came.
    void HandleScans();
    // No port action runs any more: a handling put off by one comes now.
    void PortActionsOver();
    // HandleScans is running, maybe further up the stack.
    bool Handling() const { return handling_; }

private:
    TScanRoad ownRoad_;  // with one reader's assembler
    TScanRoad& road_;
    TScanSchedulerSeam& seam_;
    bool posted_ = false;    // a handling message is on its way
    bool handling_ = false;  // HandleScans runs
    bool putOff_ = false;    // a handling came inside a port action
};

}  // namespace velorin
