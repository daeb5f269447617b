#pragma once
// TCommX, the serial port component (Windows only). Owns:
//   - the port settings, applied to the driver (TCommSettings);
//   - the open port, its receive thread and its transmit thread;
//   - a hidden window of the thread that created it (the owner thread).
// Promises:
//   - every public operation runs on the owner thread;
//   - OnReceive, OnBreak, OnError and OnGone run on the owner thread: the receive thread sends
//     each notification to the hidden window and waits until the owner has handled it, event
//     handler included;
//   - errors raise ECommError with a fixed message; an exception that escapes an event handler
//     goes to the application's default error display.

#include "platform/util_window.h"
#include "velorin/commx/arrival_log.h"
#include "velorin/commx/comm_settings.h"
#include "velorin/commx/comm_threads_win.h"
#include "velorin/commx/comm_types.h"
#include "velorin/commx/pumped_read_win.h"
#include "velorin/commx/shared_port_win.h"
#include "velorin/commx/transmit_queue_win.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velorin {

class TCustomCommX : public TCommSettings {
public:
    TCustomCommX();  // on the Win32 driver
    explicit TCustomCommX(CommDriver& driver);
    ~TCustomCommX() override;

    // Stores the number; on an open port closes it and opens the new number.
    void SetPortNo(std::int32_t value);

    // Opens COM<PortNo>, configures it from every setting and starts both threads. On failure the
    // port is left closed (a port already open is left untouched) and ECommError is raised. An
    // Open from a handler that runs while an Open waits raises "already open".
    void Open();
    // Off (the default): Open and Close hold the owner thread for their waits. On: the driver's
    // open runs on a worker thread while the owner thread handles its messages (a Bluetooth
    // port's open can take seconds), and the fixed pauses of Open and Close handle messages too.
    // Handlers then run in the middle of Open and Close: whoever turns it on must keep them from
    // opening or closing this port meanwhile. The destructor's Close holds the thread again.
    void SetHandleMessagesWhileWaiting(bool value) { handleMessagesWhileWaiting_ = value; }
    bool HandleMessagesWhileWaiting() const { return handleMessagesWhileWaiting_; }
    // Open waits for the driver's open on its worker thread (maybe up the stack): nothing of
    // this port's is held up by what handlers do meanwhile, however long it takes.
    bool WaitingForDriverOpen() const { return waitingForDriverOpen_; }

    // Stops both threads, waiting (bounded) until they have ended, and closes the port. A thread
    // still running then is left to free itself and keeps the port's handle until it ends.
    // Never raises; nothing happens on a closed port, nor in a handler that runs while a Close
    // waits (that Close finishes the job).
    void Close();

    // Queues `count` bytes for the transmit thread in blocks of at most BufLenTrans bytes, waiting
    // (and handling messages) while 32 blocks are outstanding. True when every chunk was queued
    // or skipped; false on a closed port, without a transmit thread, for a negative count or a
    // BufLenTrans of 0 or less.
    virtual bool Write(const void* buffer, std::int32_t count);
    // Reads up to `count` received bytes, handling messages while the read runs in the
    // background; the number read, or -1 (closed port, null buffer, negative count, failure, or
    // a Read already running further up the stack).
    virtual std::int32_t Read(void* buffer, std::int32_t count);
    // When the bytes that the last successful Read returned arrived, oldest first, in
    // milliseconds of the driver's clock (the receive thread notes them as it finds them).
    const std::vector<TArrivalRun>& LastReadArrivals() const { return read_.LastArrivals(); }
    // The clock of those times.
    std::uint64_t NowMs() { return Driver().NowMs(); }

    // Discards all output, blocks still queued for the transmit thread included; returns when
    // none is left, or when a write has outlived the purges and a cancel (two rounds of
    // kThreadWaitRoundMs). Handles no messages meanwhile.
    void PurgeTransmit();
    void PurgeReceive();
    std::int32_t InputQueueCount();
    void SetRTS(bool raise);
    void SetDTR(bool raise);

    TCommReceiveEvent OnReceive;
    TCommBreakEvent OnBreak;
    TCommErrEvent OnError;
    TCommGoneEvent OnGone;
    // True once the open port has been reported gone (OnGone); false again after the next Open.
    bool Gone() const { return gone_; }

    HWND NotifyWindow() const { return notifyWindow_->Handle(); }
    // Bytes and blocks handed to the transmit thread and not yet done with.
    std::int32_t PendingBytes();
    std::int32_t PendingBlocks();
    // The running threads, or null.
    TCommTransThread* TransmitThread() const { return threads_.Transmit.get(); }
    TCommReceiveThread* ReceiveThread() const { return threads_.Receive.get(); }

protected:
    void BitRateApplied() override;
    void FlowCtrlStored() override;
    void DoReceive();
    void DoBreak();
    void DoError(std::int32_t errorState);
    void DoGone();

private:
    bool NotifyWndProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void HandleReceiveNotification(WPARAM generation);
    void NotifyReceiveAgain();
    bool RaisesEvents() const { return IsOpen() && !stopping_; }
    void StartThreads();
    void StopThreads(bool waitForTransmit);
    PortHandle OpenDriverPort(const std::string& deviceName);
    void Pause(int milliseconds);  // the fixed pauses of Open and Close
    bool DrainTransmit();  // PurgeTransmit; false when bytes are still outstanding

    std::unique_ptr<plat::TUtilWindow> notifyWindow_;
    SharedPort port_;                                // open to close (and as long as a thread runs)
    std::shared_ptr<TTransmitQueue> transmitQueue_;  // of the last open (and its transmit thread)
    TWorkerThreads threads_;
    std::shared_ptr<TReceiveSide> receiveSide_;  // open to close (and as long as its thread runs)
    std::uintptr_t generation_ = 0;              // counts the opens
    TPumpedRead read_{Driver()};                 // its record lives from open to close
    bool gone_ = false;
    bool stopping_ = false;  // Close is stopping the threads: notifications raise nothing
    bool handleMessagesWhileWaiting_ = false;
    bool opening_ = false;  // Open runs (maybe up the stack, its waits handling messages)
    bool closing_ = false;  // Close runs (the same)
    bool waitingForDriverOpen_ = false;
};

// The component as a program places it: everything of TCustomCommX, nothing added.
class TCommX : public TCustomCommX {
public:
    using TCustomCommX::TCustomCommX;
};

}  // namespace velorin
