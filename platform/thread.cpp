#include "platform/thread.h"

#include "platform/errors.h"

namespace plat {

TThread::TThread() {
    handle_ = ::CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &threadId_);
    if (!handle_) throw Exception("スレッドを作成できませんでした");
}

TThread::~TThread() {
    if (!started_ && handle_) {
        // Never started: let the suspended thread run to its end without calling Execute.
        cancelled_.store(true, std::memory_order_release);
        ::ResumeThread(handle_);
        ::WaitForSingleObject(handle_, INFINITE);
    }
    if (handle_) ::CloseHandle(handle_);
}

void TThread::Resume() {
    if (started_) return;
    started_ = true;
    ::ResumeThread(handle_);
}

bool TThread::Finished() const {
    return !started_ || ::WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}

bool TThread::WaitFor(DWORD timeoutMs) const {
    return !started_ || ::WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
}

void TThread::FreeOnTerminate() {
    if (!started_ || state_.exchange(kSelfFreeing, std::memory_order_acq_rel) == kEnded) delete this;
}

DWORD WINAPI TThread::ThreadProc(void* self) {
    auto* thread = static_cast<TThread*>(self);
    if (thread->cancelled_.load(std::memory_order_acquire)) return 0;
    thread->Execute();
    // The object may be gone from here on if its owner had handed it over.
    if (thread->state_.exchange(kEnded, std::memory_order_acq_rel) == kSelfFreeing) delete thread;
    return 0;
}

}  // namespace plat
