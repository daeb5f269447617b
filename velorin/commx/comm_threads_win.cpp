#include "velorin/commx/comm_threads_win.h"

#include "platform/errors.h"
#include "velorin/commx/comm_notifiers_win.h"
#include "velorin/commx/comm_transfer.h"

namespace velorin {
namespace {

std::unique_ptr<CommIo> CreateIoOrThrow(CommDriver& driver, bool manualReset) {
    std::unique_ptr<CommIo> io = driver.CreateIo(manualReset);
    if (!io) throw plat::Exception("イベントを作成できませんでした");
    return io;
}

}  // namespace

TCommTransThread::TCommTransThread(SharedPort port, std::shared_ptr<TTransmitQueue> queue, HWND window,
                                   CommDriver& driver)
    : port_(std::move(port)),
      queue_(std::move(queue)),
      window_(window),
      driver_(driver),
      writeIo_(CreateIoOrThrow(driver, true)),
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
    const PortHandle port = PortOf(port_);
    const auto stopWriting = [this] { return Purging.load() || Terminated(); };
    do {
        bool batch = false;
        ::WaitMessage();
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd || msg.message != CXM_SEND) continue;  // CXM_WAKE and strays
            UniqueBlock block(reinterpret_cast<HGLOBAL>(msg.lParam));
            const auto length = static_cast<std::uint32_t>(msg.wParam);
            if (!stopWriting()) {
                if (!batch) {
                    batch = true;
                    BeginHalfDuplexSend(driver_, port, FlowCtrl.load(), CharTime.load());
                }
                WriteBlock(driver_, port, *writeIo_, queue_->WriteLock, static_cast<const std::uint8_t*>(block.get()),
                           length, stopWriting, notifier);
            }
            block.reset();
            queue_->Done(static_cast<std::int32_t>(length));
        }
        if (batch) EndHalfDuplexSend(driver_, port, FlowCtrl.load(), CharTime.load());
    } while (!Terminated());
    driver_.Pause(100);
}

TCommReceiveThread::TCommReceiveThread(SharedPort port, HWND window, CommDriver& driver,
                                       std::shared_ptr<TReceiveSide> side)
    : port_(std::move(port)),
      window_(window),
      driver_(driver),
      side_(std::move(side)),
      wake_(CreateIoOrThrow(driver, false)) {}

void TCommReceiveThread::Wake() { driver_.SignalIo(*wake_); }

void TCommReceiveThread::Execute() {
    HandOverNotifier notifier(window_, side_->HandOver, side_->Generation);
    RunReceiveLoop(driver_, PortOf(port_), *wake_, mask_, TerminatedFlag(), side_->Reads, side_->Arrivals, notifier);
    driver_.Pause(100);
}

void TWorkerThreads::Stop(CommDriver& driver, PortHandle port, bool waitForTransmit) {
    if (Transmit) {
        Transmit->Terminate();
        ::PostThreadMessageA(Transmit->ThreadID(), CXM_WAKE, 0, 0);
    }
    if (Receive) {
        Receive->Terminate();
        Receive->Wake();
    }
    const auto waitedFor = [&](const plat::TThread* thread) {
        return thread && !thread->Finished() && (waitForTransmit || thread != Transmit.get());
    };
    const auto running = [&] { return waitedFor(Transmit.get()) || waitedFor(Receive.get()); };
    for (int round = 0; round < 2 && running(); ++round) {
        if (round == 1) driver.CancelIo(port);  // a transfer that outlived its time-out
        const DWORD start = ::GetTickCount();
        while (running() && ::GetTickCount() - start < kThreadWaitRoundMs) {
            HANDLE handles[2];
            DWORD count = 0;
            if (waitedFor(Transmit.get())) handles[count++] = Transmit->Handle();
            if (waitedFor(Receive.get())) handles[count++] = Receive->Handle();
            ::MsgWaitForMultipleObjects(count, handles, FALSE, 20, QS_SENDMESSAGE);
            MSG msg;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // handles sent messages
            // A thread that had not made its queue yet missed the first wake-up.
            if (waitedFor(Transmit.get())) ::PostThreadMessageA(Transmit->ThreadID(), CXM_WAKE, 0, 0);
        }
    }
    // A thread that is still running frees itself when it ends.
    if (Transmit && !Transmit->Finished()) Transmit.release()->FreeOnTerminate();
    if (Receive && !Receive->Finished()) Receive.release()->FreeOnTerminate();
    Transmit.reset();
    Receive.reset();
}

}  // namespace velorin
