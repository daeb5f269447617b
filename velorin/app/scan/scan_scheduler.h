#pragma once
// When the assembled scans are handled: from the message loop, never from a sleep. Bytes added
// to the assembler post one handling message (none while one is on its way); the handling takes
// every block that is ready to be typed or shown, one at a time and in order, then, when bytes
// still wait for their scan's end, sets a timer for the moment the next block is due.
//
// Typing and showing a block handle messages (between keys, in a read of the port, in a box), so
// the handling message, the timer and the receive handler can all come in while a block is being
// typed. Bytes read then wait in the assembler for their turn: the handling already running takes
// them after the block at hand, and the handling is never entered again from inside itself.
// Once the program is ending nothing more is typed and no timer is set. Portable; the window
// wires it to PostMessage, SetTimer and KillTimer.

#include "velorin/app/scan/scan_assembler.h"

#include <cstdint>

namespace velorin {

// The timer's bounds: at least 1 ms (a timer of 0 would not wait at all), at most a minute.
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
};

class TScanScheduler {
public:
    TScanScheduler(TScanAssembler& assembler, TScanSchedulerSeam& seam) : assembler_(assembler), seam_(seam) {}
    TScanScheduler(const TScanScheduler&) = delete;
    TScanScheduler& operator=(const TScanScheduler&) = delete;

    // Bytes went into the assembler (the receive handler).
    void BytesAdded();
    // The handling message or the timer came.
    void HandleScans();
    // HandleScans is running, maybe further up the stack.
    bool Handling() const { return handling_; }

private:
    TScanAssembler& assembler_;
    TScanSchedulerSeam& seam_;
    bool posted_ = false;    // a handling message is on its way
    bool handling_ = false;  // HandleScans runs
};

}  // namespace velorin
