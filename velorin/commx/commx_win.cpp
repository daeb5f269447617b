#include "velorin/commx/commx_win.h"

#include "platform/application.h"
#include "platform/scoped_flag.h"
#include "platform/unique_handle.h"
#include "velorin/commx/comm_driver_win.h"
#include "velorin/commx/comm_notifiers_win.h"
#include "velorin/commx/comm_threads_win.h"
#include "velorin/commx/comm_transfer.h"
#include "velorin/commx/message_wait_win.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace velorin {

TCustomCommX::TCustomCommX() : TCustomCommX(Win32CommDriver()) {}

TCustomCommX::TCustomCommX(CommDriver& driver) : TCommSettings(driver) {
    notifyWindow_ = std::make_unique<plat::TUtilWindow>(
        [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            return NotifyWndProc(message, wParam, lParam, result);
        });
}

TCustomCommX::~TCustomCommX() {
    // Handlers must not run while the owner is being torn down.
    handleMessagesWhileWaiting_ = false;
    Close();
    notifyWindow_.reset();
}

bool TCustomCommX::NotifyWndProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != CXM_RECEIVE && message != CXM_BREAK && message != CXM_ERROR && message != CXM_GONE) return false;
    result = 0;
    if (message == CXM_RECEIVE) {
        HandleReceiveNotification(wParam);
        return true;
    }
    // Of an earlier open: that port is closed already.
    if (message == CXM_GONE && (!receiveSide_ || wParam != receiveSide_->Generation)) return true;
    // A handler's error must not unwind through the system's message dispatch.
    try {
        if (message == CXM_BREAK) DoBreak();
        else if (message == CXM_GONE) DoGone();
        else DoError(static_cast<std::int32_t>(lParam));
    } catch (...) {
        plat::Application.HandleException();
    }
    return true;
}

void TCustomCommX::HandleReceiveNotification(WPARAM generation) {
    // One of an earlier open, still queued: that open's hand-over is gone.
    if (!receiveSide_ || generation != receiveSide_->Generation) return;
    // Read handles messages while it waits; the handler runs once that Read is over.
    if (read_.Running()) {
        read_.HoldNotification();
        return;
    }
    const std::shared_ptr<TReceiveSide> side = receiveSide_;
    try {
        DoReceive();
    } catch (...) {
        plat::Application.HandleException();
    }
    // Data that arrived while the handler ran is owed a notification (unless the handler
    // closed or re-opened the port, which ends this open's hand-over).
    if (side == receiveSide_ && side->HandOver.Handled()) NotifyReceiveAgain();
}

void TCustomCommX::NotifyReceiveAgain() {
    ::PostMessageA(NotifyWindow(), CXM_RECEIVE, static_cast<WPARAM>(receiveSide_->Generation), 0);
}

void TCustomCommX::DoReceive() {
    if (!RaisesEvents() || !OnReceive) return;
    const std::int32_t count = InputQueueCount();
    if (count != 0) OnReceive(this, count);
}

void TCustomCommX::DoBreak() {
    if (RaisesEvents() && OnBreak) OnBreak(this);
}

void TCustomCommX::DoError(std::int32_t errorState) {
    if (RaisesEvents() && OnError) OnError(this, errorState);
}

void TCustomCommX::DoGone() {
    if (!RaisesEvents()) return;
    gone_ = true;
    if (OnGone) OnGone(this);
}

void TCustomCommX::SetPortNo(std::int32_t value) {
    StorePortNo(value);
    if (!IsOpen()) return;
    Close();
    Open();
}

void TCustomCommX::Open() {
    // An Open from a handler run by this Open's waits finds the port as good as open.
    if (IsOpen() || opening_) throw ECommError(cekAlreadyOpen, commmsg::kAlreadyOpen);
    const plat::ScopedFlag opening(opening_);
    // A number too long for the name buffer cannot name a port.
    const std::optional<std::string> name = DeviceName(PortNo());
    if (!name) throw ECommError(cekCannotOpen, commmsg::kCannotOpen);
    const PortHandle port = OpenDriverPort(*name);
    if (port == kInvalidPort) throw ECommError(cekCannotOpen, commmsg::kCannotOpen);
    UniquePort owner(DriverPort{&Driver(), port});
    port_ = std::make_shared<const UniquePort>(std::move(owner));
    SetHandle(port);
    try {
        ConfigurePort();
        read_.CreateRecord();
        StartThreads();
    } catch (...) {
        Close();
        throw;
    }
}

void TCustomCommX::StartThreads() {
    threads_.Transmit.reset();
    threads_.Receive.reset();
    try {
        // A new queue: nothing pending, and nothing shared with a thread of an earlier open.
        transmitQueue_ = std::make_shared<TTransmitQueue>();
        threads_.Transmit = std::make_unique<TCommTransThread>(port_, transmitQueue_, NotifyWindow(), Driver());
    } catch (...) {
        throw ECommError(cekTransmitThread, commmsg::kTransmitThread);
    }
    // A rate below 10 bit/s has no character time; Close disposes of the thread never started.
    const std::optional<int> charTime = CharTime(BitRate());
    if (!charTime) throw ECommError(cekTransmitThread, commmsg::kTransmitThread);
    threads_.Transmit->CharTime = *charTime;
    threads_.Transmit->FlowCtrl = FlowCtrl();
    threads_.Transmit->Resume();
    // Write posts to the thread's queue, which the thread makes when it starts.
    threads_.Transmit->WaitUntilReady(kThreadWaitRoundMs);
    gone_ = false;
    receiveSide_ = std::make_shared<TReceiveSide>();
    receiveSide_->Generation = ++generation_;
    read_.DropHeldNotification();
    try {
        threads_.Receive = std::make_unique<TCommReceiveThread>(port_, NotifyWindow(), Driver(), receiveSide_);
    } catch (...) {
        throw ECommError(cekReceiveThread, commmsg::kReceiveThread);
    }
    threads_.Receive->Resume();
    // Both threads are running and have set up their waits before Open returns.
    Pause(100);
}

void TCustomCommX::Close() {
    // A Close from a handler run by this Close's waits leaves the closing to it: closing twice
    // would leave the outer one stopping threads of a port opened meanwhile.
    if (!IsOpen() || closing_) return;
    const plat::ScopedFlag closing(closing_);
    SetDTR(false);
    SetRTS(false);
    const bool drained = DrainTransmit();
    PurgeReceive();
    Pause(100);
    StopThreads(drained);
    read_.FreeRecord(Handle(), static_cast<int>(kThreadWaitRoundMs));
    // Closes the handle unless a thread still running holds it: no later Open must receive the
    // same value while that thread may use it.
    port_.reset();
    SetHandle(kInvalidPort);
    Pause(200);
}

PortHandle TCustomCommX::OpenDriverPort(const std::string& deviceName) {
    if (!handleMessagesWhileWaiting_) return Driver().OpenPort(deviceName);
    plat::UniqueKernelHandle opened(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!opened) return Driver().OpenPort(deviceName);
    // Written by the worker before it signals; read here after its end.
    PortHandle port = kInvalidPort;
    std::thread worker;
    try {
        worker = std::thread([this, &deviceName, &port, event = opened.get()] {
            port = Driver().OpenPort(deviceName);
            ::SetEvent(event);
        });
    } catch (const std::system_error&) {
        return Driver().OpenPort(deviceName);
    }
    // However the handlers below end (a quit message included), the open is waited for: its
    // handle must be owned here, or closed.
    {
        const plat::ScopedFlag waiting(waitingForDriverOpen_);
        while (!WaitForEventOrMessage(opened.get(), INFINITE)) plat::Application.ProcessMessages();
    }
    worker.join();
    return port;
}

void TCustomCommX::Pause(int milliseconds) {
    if (!handleMessagesWhileWaiting_) {
        Driver().Pause(milliseconds);
        return;
    }
    // The system's clock: a test may stop the driver's.
    const std::uint64_t end = ::GetTickCount64() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (std::uint64_t now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        plat::Application.ProcessMessages();
    }
}

// Waits until both threads have ended, so that none of them touches the port handle, its events
// or this component afterwards; notifications handled meanwhile raise nothing. A transmit thread
// whose write outlived the purges is not waited for again.
void TCustomCommX::StopThreads(bool waitForTransmit) {
    stopping_ = true;
    threads_.Stop(Driver(), Handle(), waitForTransmit);
    receiveSide_.reset();
    stopping_ = false;
}

bool TCustomCommX::Write(const void* buffer, std::int32_t count) {
    if (count == 0) return true;
    if (count < 0) return false;
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        if (!IsOpen() || !threads_.Transmit) return false;
        // A block length of 0 or less could never advance.
        if (BufLenTrans() <= 0) return false;
        if (PendingBlocks() >= kMaxPendingBlocks) {
            plat::Application.ProcessMessages();
            // Until the thread is done with a block, or a message comes for a handler.
            if (IsOpen() && PendingBlocks() >= kMaxPendingBlocks) {
                WaitForEventOrMessage(transmitQueue_->DoneEvent(), INFINITE);
            }
            continue;
        }
        const std::int32_t length = std::min(count, BufLenTrans());
        transmitQueue_->Queue(threads_.Transmit->ThreadID(), data, length);
        count -= length;
        data += length;
    }
    return true;
}

std::int32_t TCustomCommX::Read(void* buffer, std::int32_t count) {
    if (!IsOpen() || !threads_.Receive) return -1;
    // The open's receive side stays with the read even if a handler closes the port meanwhile.
    const std::shared_ptr<TReceiveSide> side = receiveSide_;
    return read_.Read(
        Handle(), buffer, count, NotifyWindow(), *side,
        [this, &side] { return IsOpen() && threads_.Receive && receiveSide_ == side; },
        [this] {
            if (receiveSide_) NotifyReceiveAgain();
        });
}

void TCustomCommX::PurgeTransmit() { DrainTransmit(); }

bool TCustomCommX::DrainTransmit() {
    if (!IsOpen()) return true;
    if (!threads_.Transmit) {
        Driver().PurgeComm(Handle(), kPurgeTransmit);
        return true;
    }
    threads_.Transmit->Purging = true;
    const bool drained = transmitQueue_->Drain(Driver(), Handle(), kThreadWaitRoundMs);
    threads_.Transmit->Purging = false;
    return drained;
}

void TCustomCommX::PurgeReceive() {
    if (IsOpen()) Driver().PurgeComm(Handle(), kPurgeReceive);
}

std::int32_t TCustomCommX::InputQueueCount() {
    if (!IsOpen()) return 0;
    std::uint32_t errors = 0, inQueue = 0;
    if (!Driver().ClearCommError(Handle(), errors, inQueue)) return 0;
    return static_cast<std::int32_t>(inQueue);
}

void TCustomCommX::SetRTS(bool raise) {
    if (IsOpen()) Driver().EscapeCommFunction(Handle(), raise ? kSetRts : kClrRts);
}

void TCustomCommX::SetDTR(bool raise) {
    if (IsOpen()) Driver().EscapeCommFunction(Handle(), raise ? kSetDtr : kClrDtr);
}

std::int32_t TCustomCommX::PendingBytes() { return transmitQueue_ ? transmitQueue_->PendingBytes() : 0; }

std::int32_t TCustomCommX::PendingBlocks() { return transmitQueue_ ? transmitQueue_->PendingBlocks() : 0; }

void TCustomCommX::BitRateApplied() {
    if (!threads_.Transmit) return;
    // Below 10 bit/s there is no character time: the thread keeps the one it has.
    if (const std::optional<int> charTime = CharTime(BitRate())) threads_.Transmit->CharTime = *charTime;
}

void TCustomCommX::FlowCtrlStored() {
    if (threads_.Transmit) threads_.Transmit->FlowCtrl = FlowCtrl();
}

}  // namespace velorin
