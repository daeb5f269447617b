#include "platform/thread.h"

#include "platform/errors.h"

namespace plat {

TThread::TThread() {
    // In the body: every member, threadId_ included, is initialised by now.
    handle_.reset(::CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &threadId_));
    if (!handle_) throw Exception("スレッドを作成できませんでした");
}

TThread::~TThread() {
    if (!started_ && handle_) {
        // Never started: let the suspended thread run to its end without calling Execute.
        cancelled_.store(true, std::memory_order_release);
        ::ResumeThread(handle_.get());
        ::WaitForSingleObject(handle_.get(), INFINITE);
    }
}

void TThread::Resume() {
    if (started_) return;
    started_ = true;
    ::ResumeThread(handle_.get());
}

bool TThread::Finished() const {
    return !started_ || ::WaitForSingleObject(handle_.get(), 0) == WAIT_OBJECT_0;
}

bool TThread::WaitFor(DWORD timeoutMs) const {
    return !started_ || ::WaitForSingleObject(handle_.get(), timeoutMs) == WAIT_OBJECT_0;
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
