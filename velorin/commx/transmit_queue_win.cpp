/*
 * Counts transmit blocks from just before they are posted as CXM_SEND until Done, and empties the
 * port's output on demand. Queue passes each block to the thread by pointer, Done lowers the
 * counters and signals the event, and Drain repeats purge, count and wait on that event until no
 * bytes are left. The counters have their own lock, so Done does not need WriteLock.
 */
#include "velorin/commx/transmit_queue_win.h"

#include "platform/errors.h"
#include "velorin/commx/comm_types.h"

#include <cstring>

namespace velorin {

TTransmitQueue::TTransmitQueue() : done_(::CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    if (!done_) throw plat::Exception("イベントを作成できませんでした");
}

void TTransmitQueue::Queue(DWORD threadId, const std::uint8_t* data, std::int32_t length) {
    UniqueBlock block(::GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(length)));
    if (!block) return;
    std::memcpy(block.get(), data, static_cast<size_t>(length));
    {
        // Counted before the post: otherwise a quick Done(10) could find 0 bytes and leave 0, and
        // the late addition would then keep 10 bytes outstanding for good.
        std::lock_guard<std::mutex> lock(countLock_);
        pendingBytes_ += length;
        ++pendingBlocks_;
    }
    if (::PostThreadMessageA(threadId, CXM_SEND, static_cast<WPARAM>(length), reinterpret_cast<LPARAM>(block.get()))) {
        block.release();  // the thread's now
    } else {
        Done(length);
    }
}

void TTransmitQueue::Done(std::int32_t length) {
    {
        std::lock_guard<std::mutex> lock(countLock_);
        pendingBytes_ = pendingBytes_ - length > 0 ? pendingBytes_ - length : 0;
        if (pendingBlocks_ > 0) --pendingBlocks_;
    }
    ::SetEvent(done_.get());
}

std::int32_t TTransmitQueue::PendingBytes() {
    std::lock_guard<std::mutex> lock(countLock_);
    return pendingBytes_;
}

std::int32_t TTransmitQueue::PendingBlocks() {
    std::lock_guard<std::mutex> lock(countLock_);
    return pendingBlocks_;
}

bool TTransmitQueue::Drain(CommDriver& driver, PortHandle port, DWORD roundMs) {
    for (int round = 0; round < 2; ++round) {
        if (round == 1) driver.CancelIo(port);  // a write that the purges did not end
        const ULONGLONG start = ::GetTickCount64();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(WriteLock);
                driver.PurgeComm(port, kPurgeTransmit);
            }
            driver.Pause(1);
            if (PendingBytes() == 0) return true;
            const ULONGLONG waited = ::GetTickCount64() - start;
            // Checked after the purge, so even a roundMs of 0 purges once per round, and the
            // subtraction below cannot wrap.
            if (waited >= roundMs) break;
            ::WaitForSingleObject(done_.get(), static_cast<DWORD>(roundMs - waited));
        }
    }
    return false;
}

}  // namespace velorin
