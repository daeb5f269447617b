#include "velorin/commx/comm_threads.h"

#include "platform/errors.h"
#include "velorin/commx/comm_transfer.h"
#include "velorin/commx/commx.h"
#include "velorin/commx/comm_notifiers_win.h"

namespace velorin {
namespace {

std::unique_ptr<CommIo> CreateIoOrThrow(CommDriver& driver, bool manualReset) {
    std::unique_ptr<CommIo> io = driver.CreateIo(manualReset);
    if (!io) throw plat::Exception("イベントを作成できませんでした");
    return io;
}

}  // namespace

TCommTransThread::TCommTransThread(TCustomCommX& comm, PortHandle port, HWND window, CommDriver& driver)
    : comm_(comm), port_(port), window_(window), driver_(driver), writeIo_(CreateIoOrThrow(driver, true)),
      ready_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (!ready_) throw plat::Exception("イベントを作成できませんでした");
}

bool TCommTransThread::WaitUntilReady(DWORD timeoutMs) const {
    return ::WaitForSingleObject(ready_.get(), timeoutMs) == WAIT_OBJECT_0;
}

void TCommTransThread::Execute() {
    MSG msg;
    // Makes the thread's message queue: a block posted before it exists would be refused.
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ::SetEvent(ready_.get());
    UnwaitedNotifier notifier(window_);
    const auto stopWriting = [this] { return Purging.load() || Terminated(); };
    do {
        bool batch = false;
        ::WaitMessage();
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd || msg.message != CXM_SEND) continue;  // CXM_WAKE and strays
            auto* block = reinterpret_cast<std::uint8_t*>(msg.lParam);
            const auto length = static_cast<std::uint32_t>(msg.wParam);
            if (!stopWriting()) {
                if (!batch) {
                    batch = true;
                    BeginHalfDuplexSend(driver_, port_, comm_.FlowCtrl(), CharTime.load());
                }
                WriteBlock(driver_, port_, *writeIo_, comm_.writeLock_, block, length, stopWriting, notifier);
            }
            ::GlobalFree(reinterpret_cast<HGLOBAL>(block));
            comm_.BlockDone(static_cast<std::int32_t>(length));
        }
        if (batch) EndHalfDuplexSend(driver_, port_, comm_.FlowCtrl(), CharTime.load());
    } while (!Terminated());
    driver_.Pause(100);
}

TCommReceiveThread::TCommReceiveThread(PortHandle port, HWND window, CommDriver& driver,
                                       std::shared_ptr<TReceiveSide> side)
    : port_(port), window_(window), driver_(driver), side_(std::move(side)), wake_(CreateIoOrThrow(driver, false)) {}

void TCommReceiveThread::Wake() { driver_.SignalIo(*wake_); }

void TCommReceiveThread::Execute() {
    HandOverNotifier notifier(window_, side_->HandOver, side_->Generation);
    RunReceiveLoop(driver_, port_, *wake_, mask_, TerminatedFlag(), side_->Reads, side_->Arrivals, notifier);
    driver_.Pause(100);
}

}  // namespace velorin
