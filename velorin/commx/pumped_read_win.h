#pragma once
// The owner thread's reads of the serial component: one at a time on the component's record,
// handling the thread's messages while a read runs in the background, so that the program stays
// responsive and the component's own notifications keep coming. A data notification that comes
// during a read is held and raised once the read is over, never inside it. Owner thread only.
// Windows only.

#include "velorin/commx/arrival_log.h"
#include "velorin/commx/comm_driver.h"
#include "velorin/commx/comm_threads_win.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velorin {

class TPumpedRead {
public:
    explicit TPumpedRead(CommDriver& driver) : driver_(driver) {}
    TPumpedRead(const TPumpedRead&) = delete;
    TPumpedRead& operator=(const TPumpedRead&) = delete;

    // Open: makes the record (ReadEvent with ReadOverlapped); without one every Read refuses.
    void CreateRecord() { io_ = driver_.CreateIo(true); }
    // Close: frees the record. A read still waiting further up the stack (the port is closed
    // from a handler nested in it) is cancelled first and given up to `waitMs` to end, since the
    // record must outlive it.
    void FreeRecord(PortHandle port, int waitMs);

    // A read is running, maybe further up the stack.
    bool Running() const { return running_; }
    // A data notification came while a read runs: `raiseHeld` of that read raises it afterwards.
    void HoldNotification() { held_ = true; }
    void DropHeldNotification() { held_ = false; }

    // Reads up to `count` bytes from `port` into `buffer`: the number read, or -1 (null buffer,
    // negative count, no record, a read already running, failure). Line errors of a failed read
    // are sent to `window`. While the read runs, messages are handled; after each round of them
    // `stillOpen` tells whether the port and this open (`side`) are still there, -1 if not.
    std::int32_t Read(PortHandle port, void* buffer, std::int32_t count, HWND window, TReceiveSide& side,
                      const std::function<bool()>& stillOpen, const std::function<void()>& raiseHeld);
    // When the bytes that the last successful Read returned arrived, oldest first.
    const std::vector<TArrivalRun>& LastArrivals() const { return lastArrivals_; }

private:
    CommDriver& driver_;
    std::unique_ptr<CommIo> io_;
    std::vector<TArrivalRun> lastArrivals_;
    bool running_ = false;
    bool held_ = false;
};

}  // namespace velorin
