#include "velorin/commx/pumped_read_win.h"

#include "platform/application.h"
#include "velorin/commx/comm_notifiers_win.h"
#include "velorin/commx/comm_transfer.h"

namespace velorin {

void TPumpedRead::FreeRecord(PortHandle port, int waitMs) {
    if (running_ && io_) {
        driver_.CancelIo(port);
        driver_.WaitIo(*io_, waitMs);
    }
    io_.reset();
}

std::int32_t TPumpedRead::Read(PortHandle port, void* buffer, std::int32_t count, HWND window, TReceiveSide& side,
                               const std::function<bool()>& stillOpen, const std::function<void()>& raiseHeld) {
    if (!buffer || !io_ || count < 0) return -1;
    // One read at a time on the one record: a handler nested in a waiting Read gets none.
    if (running_) return -1;
    running_ = true;
    // The tally tells the receive thread that bytes leave the queue; what arrived when is asked
    // of the open's log, which the read keeps even if a handler closes the port meanwhile.
    const std::uint64_t first = side.Reads.Consumed();
    side.Reads.BeginRead();
    std::uint32_t bytes = 0;
    struct End {
        TPumpedRead& read;
        TReceiveSide& side;
        std::uint32_t& bytes;
        const std::function<void()>& raiseHeld;
        ~End() {
            side.Reads.EndRead(bytes);
            read.running_ = false;
            if (read.held_) {
                read.held_ = false;
                raiseHeld();
            }
        }
    } end{*this, side, bytes, raiseHeld};

    // The line-error report runs on the owner thread, so OnError runs before Read returns.
    SentNotifier notifier(window);
    IoResult result = driver_.ReadFile(port, buffer, static_cast<std::uint32_t>(count), *io_, bytes);
    while (result == IoResult::Pending) {
        result = driver_.GetOverlappedResult(port, *io_, bytes);
        if (result != IoResult::Pending) break;
        plat::Application.ProcessMessages();
        if (!stillOpen()) {
            bytes = 0;
            return -1;
        }
        // Until the read ends, or a message comes for a handler.
        driver_.WaitIoOrMessage(*io_, -1);
    }
    if (result == IoResult::Done) {
        lastArrivals_ = side.Arrivals.Take(first, bytes, driver_.NowMs());
        return static_cast<std::int32_t>(bytes);
    }
    bytes = 0;
    ReportLineErrors(driver_, port, notifier);
    return -1;
}

}  // namespace velorin
