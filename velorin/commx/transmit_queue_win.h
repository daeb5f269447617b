#pragma once
// The write queue of one open of the port: the blocks handed to the transmit thread, counted
// until the thread is done with each, and the lock that keeps a purge from running while a write
// is being issued. The component and its transmit thread share it, so that a thread that
// outlives the component (a write that never ends) still has all it uses. Windows only.

#include "platform/unique_handle.h"
#include "velorin/commx/comm_driver.h"

#include <windows.h>

#include <cstdint>
#include <mutex>

namespace velorin {

// A transmit block: fixed memory from GlobalAlloc, freed exactly once.
struct GlobalBlockTraits {
    using Handle = HGLOBAL;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::GlobalFree(h); }
};
using UniqueBlock = plat::UniqueHandle<GlobalBlockTraits>;

class TTransmitQueue {
public:
    // Throws plat::Exception when its event cannot be created.
    TTransmitQueue();
    TTransmitQueue(const TTransmitQueue&) = delete;
    TTransmitQueue& operator=(const TTransmitQueue&) = delete;

    // Owner thread: copies `length` bytes into a new block, counts it and posts it (CXM_SEND) to
    // the thread `threadId`. A block that cannot be allocated is skipped; one whose post is
    // refused is neither kept nor counted.
    void Queue(DWORD threadId, const std::uint8_t* data, std::int32_t length);
    // Transmit thread: the block of `length` bytes is done with (written, failed or dropped).
    void Done(std::int32_t length);

    std::int32_t PendingBytes();
    std::int32_t PendingBlocks();
    // Signalled (auto-reset) each time a block is done with.
    HANDLE DoneEvent() const { return done_.get(); }

    // Owner thread, while the transmit thread drops its blocks (Purging): purges the output side
    // until every handed-over byte is done with. Each pass is a purge and a pause of 1 ms; while
    // bytes remain, the next pass waits until a block is done. A write that outlives the purges
    // gets `roundMs`, then the port's transfers are cancelled and it gets `roundMs` more. False
    // when bytes are still outstanding then.
    bool Drain(CommDriver& driver, PortHandle port, DWORD roundMs);

    // Held around every port write and every purge of the output side, never across a wait.
    std::mutex WriteLock;

private:
    std::mutex countLock_;  // guards the two counters
    std::int32_t pendingBytes_ = 0;
    std::int32_t pendingBlocks_ = 0;
    plat::UniqueKernelHandle done_;
};

}  // namespace velorin
