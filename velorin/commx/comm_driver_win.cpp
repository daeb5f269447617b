#include "velorin/commx/comm_driver_win.h"

#include "platform/clock.h"
#include "platform/unique_handle.h"
#include "velorin/commx/message_wait_win.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

namespace velorin {
namespace {

static_assert(sizeof(DCB) == sizeof(TCommConfig));
static_assert(offsetof(DCB, wReserved) == offsetof(TCommConfig, wReserved));
static_assert(offsetof(DCB, XonLim) == offsetof(TCommConfig, XonLim));
static_assert(offsetof(DCB, StopBits) == offsetof(TCommConfig, StopBits));
static_assert(offsetof(DCB, EvtChar) == offsetof(TCommConfig, EvtChar));
static_assert(offsetof(DCB, wReserved1) == offsetof(TCommConfig, wReserved1));
static_assert(sizeof(DWORD) == sizeof(std::uint32_t));
static_assert(EV_RXCHAR == kEvRxChar && EV_BREAK == kEvBreak && EV_ERR == kEvErr);
static_assert(CE_OVERRUN == kCeOverrun && CE_RXPARITY == kCeRxParity && CE_FRAME == kCeFrame && CE_BREAK == kCeBreak);
static_assert(PURGE_TXABORT == kPurgeTxAbort && PURGE_RXABORT == kPurgeRxAbort && PURGE_TXCLEAR == kPurgeTxClear &&
              PURGE_RXCLEAR == kPurgeRxClear);
static_assert(SETRTS == kSetRts && CLRRTS == kClrRts && SETDTR == kSetDtr && CLRDTR == kClrDtr);

HANDLE ToHandle(PortHandle port) { return reinterpret_cast<HANDLE>(port); }

// An overlapped record that owns its event: move-only, so the event is closed exactly once.
class Win32Io final : public CommIo {
public:
    explicit Win32Io(HANDLE event) : event_(event) { overlapped.hEvent = event_.get(); }
    OVERLAPPED overlapped = {};

private:
    plat::UniqueKernelHandle event_;
};

OVERLAPPED* Overlapped(CommIo& io) { return &static_cast<Win32Io&>(io).overlapped; }

DWORD Timeout(int milliseconds) { return milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds); }

IoResult StartResult(BOOL ok) {
    if (ok) return IoResult::Done;
    return ::GetLastError() == ERROR_IO_PENDING ? IoResult::Pending : IoResult::Failed;
}

class Win32Driver final : public CommDriver {
public:
    PortHandle OpenPort(const std::string& deviceName) override {
        HANDLE h = ::CreateFileA(deviceName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
        return reinterpret_cast<PortHandle>(h);
    }
    void ClosePort(PortHandle port) override { ::CloseHandle(ToHandle(port)); }

    bool SetupComm(PortHandle port, std::int32_t inQueue, std::int32_t outQueue) override {
        return ::SetupComm(ToHandle(port), static_cast<DWORD>(inQueue), static_cast<DWORD>(outQueue));
    }
    bool PurgeComm(PortHandle port, std::uint32_t flags) override { return ::PurgeComm(ToHandle(port), flags); }
    bool GetCommState(PortHandle port, TCommConfig& config) override {
        DCB dcb = {};
        dcb.DCBlength = sizeof(dcb);
        if (!::GetCommState(ToHandle(port), &dcb)) return false;
        std::memcpy(static_cast<void*>(&config), &dcb, sizeof(dcb));
        return true;
    }
    bool SetCommState(PortHandle port, const TCommConfig& config) override {
        DCB dcb;
        std::memcpy(&dcb, &config, sizeof(dcb));
        return ::SetCommState(ToHandle(port), &dcb);
    }
    bool SetCommTimeouts(PortHandle port, const TCommTimeouts& timeouts) override {
        COMMTIMEOUTS t = {};
        t.ReadIntervalTimeout = timeouts.ReadIntervalTimeout;
        t.ReadTotalTimeoutMultiplier = timeouts.ReadTotalTimeoutMultiplier;
        t.ReadTotalTimeoutConstant = timeouts.ReadTotalTimeoutConstant;
        t.WriteTotalTimeoutMultiplier = timeouts.WriteTotalTimeoutMultiplier;
        t.WriteTotalTimeoutConstant = timeouts.WriteTotalTimeoutConstant;
        return ::SetCommTimeouts(ToHandle(port), &t);
    }
    bool SetCommMask(PortHandle port, std::uint32_t mask) override { return ::SetCommMask(ToHandle(port), mask); }
    bool EscapeCommFunction(PortHandle port, std::uint32_t function) override {
        return ::EscapeCommFunction(ToHandle(port), function);
    }
    bool ClearCommError(PortHandle port, std::uint32_t& errors, std::uint32_t& inQueue) override {
        DWORD e = 0;
        COMSTAT stat = {};
        if (!::ClearCommError(ToHandle(port), &e, &stat)) return false;
        errors = e;
        inQueue = stat.cbInQue;
        return true;
    }

    std::unique_ptr<CommIo> CreateIo(bool manualReset) override {
        HANDLE event = ::CreateEventA(nullptr, manualReset, FALSE, nullptr);
        if (!event) return nullptr;
        return std::make_unique<Win32Io>(event);
    }
    IoResult WaitCommEvent(PortHandle port, std::uint32_t& mask, CommIo& io) override {
        return StartResult(::WaitCommEvent(ToHandle(port), reinterpret_cast<DWORD*>(&mask), Overlapped(io)));
    }
    IoResult ReadFile(PortHandle port, void* buffer, std::uint32_t count, CommIo& io,
                      std::uint32_t& bytesRead) override {
        DWORD n = 0;
        const IoResult result = StartResult(::ReadFile(ToHandle(port), buffer, count, &n, Overlapped(io)));
        bytesRead = n;
        return result;
    }
    IoResult WriteFile(PortHandle port, const void* buffer, std::uint32_t count, CommIo& io,
                       std::uint32_t& bytesWritten) override {
        DWORD n = 0;
        const IoResult result = StartResult(::WriteFile(ToHandle(port), buffer, count, &n, Overlapped(io)));
        bytesWritten = n;
        return result;
    }
    IoResult GetOverlappedResult(PortHandle port, CommIo& io, std::uint32_t& bytes) override {
        DWORD n = 0;
        const BOOL ok = ::GetOverlappedResult(ToHandle(port), Overlapped(io), &n, FALSE);
        const DWORD error = ok ? 0 : ::GetLastError();
        bytes = n;
        if (ok) return IoResult::Done;
        return error == ERROR_IO_INCOMPLETE ? IoResult::Pending : IoResult::Failed;
    }
    bool WaitIo(CommIo& io, int timeoutMs) override {
        return ::WaitForSingleObject(Overlapped(io)->hEvent, Timeout(timeoutMs)) == WAIT_OBJECT_0;
    }
    bool WaitIoOrMessage(CommIo& io, int timeoutMs) override {
        return WaitForEventOrMessage(Overlapped(io)->hEvent, Timeout(timeoutMs));
    }
    void SignalIo(CommIo& io) override { ::SetEvent(Overlapped(io)->hEvent); }
    void ResetIo(CommIo& io) override { ::ResetEvent(Overlapped(io)->hEvent); }
    void CancelIo(PortHandle port) override { ::CancelIoEx(ToHandle(port), nullptr); }

    void Pause(int milliseconds) override { ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }
    std::uint64_t NowMs() override { return plat::MonotonicMs(); }
};

}  // namespace

CommDriver& Win32CommDriver() {
    // Never destroyed: a worker thread that Close had to leave running may still use it while
    // the program ends.
    static Win32Driver* const driver = new Win32Driver;
    return *driver;
}

}  // namespace velorin
