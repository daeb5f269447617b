#pragma once
// CommDriver: the one seam between the serial component and the system. Holds every call that
// reaches the port driver, the pauses and the clock, so that a recording fake can stand in and
// see the order of everything the component does. The Win32 driver: comm_driver_win.
// An implementation must:
//   - take calls from the owner thread and both worker threads at once (the Win32 calls do).

#include "velorin/commx/comm_config.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velorin {

using PortHandle = std::uintptr_t;  // a HANDLE as an integer
inline constexpr PortHandle kInvalidPort = ~PortHandle{0};

// An overlapped record with its own event. Created and destroyed through the driver; it must
// outlive every transfer or wait started with it.
class CommIo {
public:
    virtual ~CommIo() = default;
};

enum class IoResult {
    Done,     // finished; the byte count or mask is valid
    Pending,  // still running in the background (ERROR_IO_PENDING, ERROR_IO_INCOMPLETE)
    Failed,   // any other error
};

class CommDriver {
public:
    virtual ~CommDriver() = default;

    // CreateFileA for reading and writing, no sharing, existing device, overlapped.
    virtual PortHandle OpenPort(const std::string& deviceName) = 0;
    virtual void ClosePort(PortHandle port) = 0;

    virtual bool SetupComm(PortHandle port, std::int32_t inQueue, std::int32_t outQueue) = 0;
    virtual bool PurgeComm(PortHandle port, std::uint32_t flags) = 0;
    virtual bool GetCommState(PortHandle port, TCommConfig& config) = 0;
    virtual bool SetCommState(PortHandle port, const TCommConfig& config) = 0;
    virtual bool SetCommTimeouts(PortHandle port, const TCommTimeouts& timeouts) = 0;
    virtual bool SetCommMask(PortHandle port, std::uint32_t mask) = 0;
    virtual bool EscapeCommFunction(PortHandle port, std::uint32_t function) = 0;
    // Reads and clears the line errors; inQueue is the input queue's byte count.
    virtual bool ClearCommError(PortHandle port, std::uint32_t& errors, std::uint32_t& inQueue) = 0;

    // A record whose event is manual-reset or auto-reset, non-signalled; null on failure.
    virtual std::unique_ptr<CommIo> CreateIo(bool manualReset) = 0;
    // `mask` must stay valid until the wait has ended.
    virtual IoResult WaitCommEvent(PortHandle port, std::uint32_t& mask, CommIo& io) = 0;
    virtual IoResult ReadFile(PortHandle port, void* buffer, std::uint32_t count, CommIo& io,
                              std::uint32_t& bytesRead) = 0;
    virtual IoResult WriteFile(PortHandle port, const void* buffer, std::uint32_t count, CommIo& io,
                               std::uint32_t& bytesWritten) = 0;
    // The result of a background transfer, without waiting. Done also when it ended short.
    virtual IoResult GetOverlappedResult(PortHandle port, CommIo& io, std::uint32_t& bytes) = 0;
    // Waits for the record's event; a negative time-out waits without limit. True when signalled.
    virtual bool WaitIo(CommIo& io, int timeoutMs) = 0;
    // The same, but also ends (false) when a message is waiting for the calling thread, so that
    // the owner thread can handle its messages while a transfer runs.
    virtual bool WaitIoOrMessage(CommIo& io, int timeoutMs) = 0;
    virtual void SignalIo(CommIo& io) = 0;
    virtual void ResetIo(CommIo& io) = 0;
    // Cancels every transfer and wait still running on the port, from any thread.
    virtual void CancelIo(PortHandle port) = 0;

    virtual void Pause(int milliseconds) = 0;
    // Milliseconds of a clock that only moves forward, the same for every thread.
    virtual std::uint64_t NowMs() = 0;
};

}  // namespace velorin
