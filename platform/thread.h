#pragma once
// TThread: a worker thread object; owns the thread and its handle.
//   - created suspended; Resume starts Execute on the thread;
//   - Terminate only sets a flag (Terminated) that Execute polls;
//   - ThreadID and Handle name the thread.
// The creator owns the object and must not destroy it while its thread runs. It either:
//   - waits for the end (WaitFor), then destroys it; or
//   - hands it over with FreeOnTerminate: the thread deletes it when Execute returns (at once if
//     it has already returned).
// An object whose thread never started may be destroyed at any time: the thread is let go
// without running Execute.

#include "platform/unique_handle.h"

#include <windows.h>

#include <atomic>

namespace plat {

class TThread {
public:
    // Throws plat::Exception when the system cannot create the thread.
    TThread();
    virtual ~TThread();
    // Neither copied nor moved: the thread holds the object's address.
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Terminate() { terminated_.store(true, std::memory_order_release); }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    const std::atomic<bool>& TerminatedFlag() const { return terminated_; }
    DWORD ThreadID() const { return threadId_; }
    HANDLE Handle() const { return handle_.get(); }

    // Whether Execute has returned (or will never run).
    bool Finished() const;
    // Waits up to `timeoutMs` for the end; true when the thread has ended.
    bool WaitFor(DWORD timeoutMs) const;
    // Hands the object to the thread, which deletes it when Execute returns.
    void FreeOnTerminate();

protected:
    virtual void Execute() = 0;

private:
    static DWORD WINAPI ThreadProc(void* self);

    enum State : int { kOwned, kEnded, kSelfFreeing };
    UniqueKernelHandle handle_;
    DWORD threadId_ = 0;
    bool started_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<int> state_{kOwned};
};

}  // namespace plat
