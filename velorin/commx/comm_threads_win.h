#pragma once
// The serial component's two worker threads. Both are created suspended by the component's
// Open, resumed by it, and stopped by its Close (Terminate, then a wake-up), which waits for
// their end and then frees them. A thread that outlives that wait frees itself when it ends; it
// uses only what it owns or shares (port, queue, receive side) and the driver, never the
// component. Windows only.

#include "platform/thread.h"
#include "platform/unique_handle.h"
#include "velorin/commx/arrival_log.h"
#include "velorin/commx/comm_driver.h"
#include "velorin/commx/comm_transfer.h"
#include "velorin/commx/receive_hand_over.h"
#include "velorin/commx/shared_port_win.h"
#include "velorin/commx/transmit_queue_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace velorin {

// The bound of each wait for a thread: for the transmit thread's queue at the start, for each
// round of the threads' end in Close (before and after cancelling the port's transfers), and for
// each round of a purge of the output side. Longer than any wait of theirs that Close does not
// cut short itself.
inline constexpr DWORD kThreadWaitRoundMs = 5000;

// Takes blocks (CXM_SEND) from its thread message queue and writes them to the port, switching
// RTS around each batch for the half-duplex settings. Frees every block it is handed.
class TCommTransThread final : public plat::TThread {
public:
    // Throws when the thread or its write event cannot be created.
    TCommTransThread(SharedPort port, std::shared_ptr<TTransmitQueue> queue, HWND window, CommDriver& driver);

    std::atomic<bool> Purging{false};  // while set, blocks are dropped instead of written
    std::atomic<int> CharTime{0};      // milliseconds; RTS margin for the half-duplex settings
    // The component's FlowCtrl as last stored, read at the start and end of each batch.
    std::atomic<TCommFlowCtrls> FlowCtrl{cfcRtsCts};

    // Waits up to `timeoutMs` until the thread has its message queue and takes posted blocks.
    bool WaitUntilReady(DWORD timeoutMs) const;

protected:
    void Execute() override;

private:
    SharedPort port_;
    std::shared_ptr<TTransmitQueue> queue_;
    HWND window_;
    CommDriver& driver_;
    std::unique_ptr<CommIo> writeIo_;
    plat::UniqueKernelHandle ready_;
};

// What the receive thread shares with the owner thread for one open of the port. Owned by both,
// so that a thread that outlives the component's wait for it still has it.
struct TReceiveSide {
    TReadTally Reads;            // the owner's reads
    TArrivalLog Arrivals;        // when the bytes arrived
    TReceiveHandOver HandOver;   // data notifications, one outstanding at a time
    std::uintptr_t Generation;   // tells this open's notifications from an earlier open's
};

// Waits for comm events and sends each wake's notifications to the component's window: errors
// and breaks waiting until handled, data without waiting (TReceiveHandOver), so that the thread
// goes on noting when bytes arrive while the owner handles earlier ones.
class TCommReceiveThread final : public plat::TThread {
public:
    // Throws when the thread or its wake-up event cannot be created.
    TCommReceiveThread(SharedPort port, HWND window, CommDriver& driver, std::shared_ptr<TReceiveSide> side);
    // Wakes the thread from its wait (WakeEvent), for Close.
    void Wake();

protected:
    void Execute() override;

private:
    SharedPort port_;
    HWND window_;
    CommDriver& driver_;
    std::shared_ptr<TReceiveSide> side_;
    std::unique_ptr<CommIo> wake_;
    std::uint32_t mask_ = 0;  // written by background waits: lives as long as wake_
};

// Both worker threads of one open, from the component's StartThreads to its Close.
struct TWorkerThreads {
    std::unique_ptr<TCommTransThread> Transmit;
    std::unique_ptr<TCommReceiveThread> Receive;

    // Asks both threads to stop (Terminate, then a wake-up) and waits for their end, handling
    // the notifications sent meanwhile (the receive thread may be waiting in one): a round of
    // kThreadWaitRoundMs, then the port's transfers cancelled and a second round. A thread still
    // running then, or the transmit thread at once when `waitForTransmit` is false (its write
    // has outlived the purges already), is left to free itself.
    void Stop(CommDriver& driver, PortHandle port, bool waitForTransmit);
};

}  // namespace velorin
