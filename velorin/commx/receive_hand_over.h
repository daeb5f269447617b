#pragma once
// The hand-over of "data arrived" from the receive thread to the owner thread. The receive
// thread does not wait for the owner to handle a notification (it goes on noting when bytes
// arrive, while the owner types an earlier scan), yet the owner never has more than one data
// notification to handle: data that arrives while one is outstanding is owed, and the owner
// sends itself the next notification when it has handled the one it has. Portable.

#include <atomic>

namespace velorin {

class TReceiveHandOver {
public:
    // Receive thread: data arrived. True when it must notify the owner now; false when a
    // notification is outstanding (another one is then owed).
    bool Arrived() {
        int state = state_.load();
        for (;;) {
            const int next = state == kIdle ? kSent : kOwed;
            if (state == kOwed || state_.compare_exchange_weak(state, next)) return state == kIdle;
        }
    }

    // Owner thread, after handling a notification: true when data arrived meanwhile, so that
    // the owner must notify itself once more (that notification then counts as outstanding).
    bool Handled() {
        int expected = kSent;
        if (state_.compare_exchange_strong(expected, kIdle)) return false;
        // Owed: only the owner leaves that state.
        if (expected == kOwed) state_.store(kSent);
        return expected == kOwed;
    }

    void Reset() { state_.store(kIdle); }

private:
    static constexpr int kIdle = 0;   // no notification outstanding
    static constexpr int kSent = 1;   // one outstanding
    static constexpr int kOwed = 2;   // one outstanding, and data arrived since
    std::atomic<int> state_{kIdle};
};

}  // namespace velorin
