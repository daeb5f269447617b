#pragma once
// A recording stand-in for the port driver: every call becomes one line of the log, in order,
// and the scripted parts (refused settings, comm events, received bytes, writes that wait or end
// short) are set by the test. Thread-safe, so the component's worker threads can use it too.

#include "velorin/commx/comm_driver.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velorin::testing {

inline std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

inline std::string Describe(const TCommConfig& c) {
    return "baud=" + std::to_string(c.BaudRate) + " size=" + std::to_string(c.ByteSize) +
           " parity=" + std::to_string(c.Parity) + " stop=" + std::to_string(c.StopBits) + " flags=" + Hex(c.Flags) +
           " lim=" + std::to_string(c.XonLim) + "/" + std::to_string(c.XoffLim) +
           " chars=" + std::to_string(static_cast<unsigned char>(c.XonChar)) + "/" +
           std::to_string(static_cast<unsigned char>(c.XoffChar));
}

// An event as the record's: manual or auto reset.
class FakeIo final : public CommIo {
public:
    explicit FakeIo(bool manualReset) : manualReset_(manualReset) {}
    void Set() {
        std::lock_guard<std::mutex> lock(m_);
        signalled_ = true;
        cv_.notify_all();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_);
        signalled_ = false;
    }
    bool Wait(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_);
        const auto ready = [this] { return signalled_; };
        if (timeoutMs < 0) {
            cv_.wait(lock, ready);
        } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
            return false;
        }
        if (!manualReset_) signalled_ = false;
        return true;
    }
    // What the background transfer or wait with this record ended with.
    IoResult result = IoResult::Done;
    std::uint32_t bytes = 0;
    bool running = false;

private:
    bool manualReset_;
    bool signalled_ = false;
    std::mutex m_;
    std::condition_variable cv_;
};

class FakeCommDriver final : public CommDriver {
public:
    static constexpr PortHandle kPort = 0x40;

    // --- script ---
    bool openFails = false;
    std::function<void()> whileOpening;  // runs inside OpenPort, on the thread that calls it
    bool createIoFails = false;
    std::function<bool(const TCommConfig&)> refuseState;  // SetCommState refuses when true
    bool refuseSetupComm = false;
    bool refuseTimeouts = false;
    TCommConfig driverConfig;  // what GetCommState returns
    bool realPauses = false;   // sleep for each pause (threaded tests)
    bool logPauses = true;
    // ReadFile: returned at once from here, or, while holdReads is set, once ReleaseReads is called.
    std::string input;
    bool holdReads = false;
    // WriteFile: when set, writes stay in the background until ReleaseWrites; each ends having
    // written at most writeLimit bytes (0: all).
    bool holdWrites = false;
    bool writesOutliveAborts = false;  // held writes survive PurgeComm and CancelIo (a hung driver)
    std::uint32_t writeLimit = 0;
    bool failShortWrites = false;  // a short background write ends with an error
    bool failWrites = false;       // every write fails at once
    bool waitFails = false;        // every comm-event wait fails at once
    std::atomic<bool> portGone{false};  // ClearCommError fails (also set while threads run)

    // --- record ---
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(m_);
        return log_;
    }
    void ClearLog() {
        std::lock_guard<std::mutex> lock(m_);
        log_.clear();
    }
    std::string Written() {
        std::lock_guard<std::mutex> lock(m_);
        return written_;
    }
    TCommConfig accepted;  // the record the driver last accepted
    TCommTimeouts timeouts;

    // --- line and queue state, also changed by tests while threads run ---
    void SetLine(std::uint32_t errors, std::uint32_t inQueue) {
        std::lock_guard<std::mutex> lock(m_);
        errors_ = errors;
        inQueue_ = inQueue;
    }
    // Ends the pending comm-event wait with `mask`, or queues it for the next wait.
    void FireEvent(std::uint32_t mask) {
        std::lock_guard<std::mutex> lock(m_);
        if (waitIo_ && waitMask_) {
            *waitMask_ = mask;
            Finish(*waitIo_, IoResult::Done, 0);
        } else {
            events_.push_back(mask);
        }
    }
    void ReleaseWrites() {
        std::lock_guard<std::mutex> lock(m_);
        holdWrites = false;
        for (auto& [io, count] : heldWrites_) Finish(*io, IoResult::Done, Limit(count));
        heldWrites_.clear();
    }
    void ReleaseReads() {
        std::lock_guard<std::mutex> lock(m_);
        holdReads = false;
        if (!heldRead_) return;
        Finish(*heldRead_, IoResult::Done, TakeInput(heldBuffer_, heldCount_));
        heldRead_ = nullptr;
    }
    // Waits until the log has a line starting with `prefix` `count` times.
    bool WaitForLog(const std::string& prefix, int count = 1, int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Count(prefix) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int Count(const std::string& prefix) {
        int n = 0;
        for (const std::string& line : Log()) n += line.starts_with(prefix);
        return n;
    }

    // --- CommDriver ---
    PortHandle OpenPort(const std::string& name) override {
        Add("OpenPort " + name);
        if (whileOpening) whileOpening();
        return openFails ? kInvalidPort : kPort;
    }
    void ClosePort(PortHandle port) override { Add("ClosePort " + Hex(static_cast<std::uint32_t>(port))); }
    bool SetupComm(PortHandle, std::int32_t in, std::int32_t out) override {
        Add("SetupComm " + std::to_string(in) + " " + std::to_string(out));
        return !refuseSetupComm;
    }
    bool PurgeComm(PortHandle, std::uint32_t flags) override {
        Add("PurgeComm " + Hex(flags));
        std::lock_guard<std::mutex> lock(m_);
        if (flags & kPurgeTxAbort) AbortWrites();
        return true;
    }
    bool GetCommState(PortHandle, TCommConfig& config) override {
        Add("GetCommState");
        config = driverConfig;
        return true;
    }
    bool SetCommState(PortHandle, const TCommConfig& config) override {
        Add("SetCommState " + Describe(config));
        if (refuseState && refuseState(config)) return false;
        accepted = config;
        return true;
    }
    bool SetCommTimeouts(PortHandle, const TCommTimeouts& t) override {
        Add("SetCommTimeouts " + std::to_string(t.ReadIntervalTimeout) + " " +
            std::to_string(t.ReadTotalTimeoutMultiplier) + " " + std::to_string(t.ReadTotalTimeoutConstant) + " " +
            std::to_string(t.WriteTotalTimeoutMultiplier) + " " + std::to_string(t.WriteTotalTimeoutConstant));
        if (refuseTimeouts) return false;
        timeouts = t;
        return true;
    }
    bool SetCommMask(PortHandle, std::uint32_t mask) override {
        Add("SetCommMask " + Hex(mask));
        std::lock_guard<std::mutex> lock(m_);
        if (mask == 0 && waitIo_) {
            *waitMask_ = 0;
            Finish(*waitIo_, IoResult::Done, 0);
        }
        return true;
    }
    bool EscapeCommFunction(PortHandle, std::uint32_t function) override {
        static const char* const names[] = {"?", "?", "?", "SETRTS", "CLRRTS", "SETDTR", "CLRDTR"};
        Add(std::string("Escape ") + (function < 7 ? names[function] : "?"));
        return true;
    }
    bool ClearCommError(PortHandle, std::uint32_t& errors, std::uint32_t& inQueue) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back("ClearCommError");
        errors = std::exchange(errors_, 0);
        inQueue = inQueue_;
        return !portGone;
    }

    std::unique_ptr<CommIo> CreateIo(bool manualReset) override {
        Add(std::string("CreateIo ") + (manualReset ? "manual" : "auto"));
        if (createIoFails) return nullptr;
        return std::make_unique<FakeIo>(manualReset);
    }
    IoResult WaitCommEvent(PortHandle, std::uint32_t& mask, CommIo& io) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back("WaitCommEvent");
        if (waitFails) return IoResult::Failed;
        if (!events_.empty()) {
            mask = events_.front();
            events_.pop_front();
            return IoResult::Done;
        }
        auto& fio = static_cast<FakeIo&>(io);
        fio.running = true;
        waitIo_ = &fio;
        waitMask_ = &mask;
        return IoResult::Pending;
    }
    IoResult ReadFile(PortHandle, void* buffer, std::uint32_t count, CommIo& io, std::uint32_t& bytesRead) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back("ReadFile " + std::to_string(count));
        if (holdReads) {
            auto& fio = static_cast<FakeIo&>(io);
            fio.running = true;
            heldRead_ = &fio;
            heldBuffer_ = buffer;
            heldCount_ = count;
            return IoResult::Pending;
        }
        bytesRead = TakeInput(buffer, count);
        return IoResult::Done;
    }
    IoResult WriteFile(PortHandle, const void* buffer, std::uint32_t count, CommIo& io,
                       std::uint32_t& bytesWritten) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back("WriteFile " + std::to_string(count));
        auto& fio = static_cast<FakeIo&>(io);
        if (failWrites) return IoResult::Failed;
        written_.append(static_cast<const char*>(buffer), Limit(count));
        if (holdWrites) {
            fio.running = true;
            heldWrites_.emplace_back(&fio, count);
            return IoResult::Pending;
        }
        if (writeLimit) {
            Finish(fio, failShortWrites ? IoResult::Failed : IoResult::Done, Limit(count));
            return IoResult::Pending;
        }
        bytesWritten = count;
        return IoResult::Done;
    }
    IoResult GetOverlappedResult(PortHandle, CommIo& io, std::uint32_t& bytes) override {
        std::lock_guard<std::mutex> lock(m_);
        auto& fio = static_cast<FakeIo&>(io);
        if (fio.running) return IoResult::Pending;
        bytes = fio.bytes;
        return fio.result;
    }
    bool WaitIo(CommIo& io, int timeoutMs) override { return static_cast<FakeIo&>(io).Wait(timeoutMs); }
    // The fake cannot see the thread's messages: it returns within a millisecond, so that the
    // caller looks at its messages that often.
    bool WaitIoOrMessage(CommIo& io, int timeoutMs) override {
        return static_cast<FakeIo&>(io).Wait(timeoutMs < 0 ? 1 : std::min(timeoutMs, 1));
    }
    void SignalIo(CommIo& io) override { static_cast<FakeIo&>(io).Set(); }
    void ResetIo(CommIo& io) override { static_cast<FakeIo&>(io).Reset(); }
    void CancelIo(PortHandle) override {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back("CancelIo");
        AbortWrites();
        if (heldRead_) Finish(*std::exchange(heldRead_, nullptr), IoResult::Failed, 0);
        if (waitIo_) Finish(*waitIo_, IoResult::Failed, 0);
    }
    void Pause(int ms) override {
        if (logPauses) Add("Pause " + std::to_string(ms));
        // The 1 ms pauses of polling loops are kept, so that those loops do not spin.
        if (realPauses || ms == 1) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // The real clock unless a test sets one.
    std::atomic<std::uint64_t> clock{0};
    std::uint64_t NowMs() override {
        if (const std::uint64_t set = clock.load()) return set;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }

private:
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(m_);
        log_.push_back(std::move(line));
    }
    // Under m_.
    std::uint32_t TakeInput(void* buffer, std::uint32_t count) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, input.size()));
        std::memcpy(buffer, input.data(), n);
        input.erase(0, n);
        inQueue_ = static_cast<std::uint32_t>(input.size());
        return n;
    }
    std::uint32_t Limit(std::uint32_t count) const { return writeLimit && writeLimit < count ? writeLimit : count; }
    // Under m_.
    void AbortWrites() {
        if (writesOutliveAborts) return;
        for (auto& [io, count] : heldWrites_) Finish(*io, IoResult::Failed, 0);
        heldWrites_.clear();
    }
    // Under m_.
    void Finish(FakeIo& io, IoResult result, std::uint32_t bytes) {
        io.result = result;
        io.bytes = bytes;
        io.running = false;
        if (&io == waitIo_) {
            waitIo_ = nullptr;
            waitMask_ = nullptr;
        }
        io.Set();
    }

    std::mutex m_;
    std::vector<std::string> log_;
    std::string written_;
    std::uint32_t errors_ = 0;
    std::uint32_t inQueue_ = 0;
    std::deque<std::uint32_t> events_;
    FakeIo* waitIo_ = nullptr;
    std::uint32_t* waitMask_ = nullptr;
    std::vector<std::pair<FakeIo*, std::uint32_t>> heldWrites_;
    FakeIo* heldRead_ = nullptr;
    void* heldBuffer_ = nullptr;
    std::uint32_t heldCount_ = 0;
};

}  // namespace velorin::testing
