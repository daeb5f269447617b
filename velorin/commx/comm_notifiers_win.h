#pragma once
// How the component's code hands an event to the notification window on the owner thread.

#include "velorin/commx/comm_transfer.h"
#include "velorin/commx/receive_hand_over.h"

#include <windows.h>

namespace velorin {

// Waits until the owner thread has handled the notification, event handler included.
class SentNotifier final : public CommNotifier {
public:
    explicit SentNotifier(HWND window) : window_(window) {}
    void Notify(std::uint32_t message, std::uint32_t lParam) override {
        ::SendMessageA(window_, message, 0, static_cast<LPARAM>(lParam));
    }

private:
    HWND window_;
};

// Does not wait for the owner thread: PurgeTransmit waits for the transmit thread without
// handling messages, and the two must never wait for each other. The report still arrives as a
// sent message, handled the next time the owner thread handles messages.
class UnwaitedNotifier final : public CommNotifier {
public:
    explicit UnwaitedNotifier(HWND window) : window_(window) {}
    void Notify(std::uint32_t message, std::uint32_t lParam) override {
        ::SendNotifyMessageA(window_, message, 0, static_cast<LPARAM>(lParam));
    }

private:
    HWND window_;
};

// The receive thread's: data goes without waiting and only when no data notification is
// outstanding (the owner notifies itself of data owed meanwhile); wParam carries the open it
// belongs to. Errors and breaks wait until handled, as SentNotifier's; the port's going does
// not (its handler may close the port, which waits for this thread).
class HandOverNotifier final : public CommNotifier {
public:
    HandOverNotifier(HWND window, TReceiveHandOver& handOver, std::uintptr_t generation)
        : window_(window), handOver_(handOver), generation_(generation) {}
    void Notify(std::uint32_t message, std::uint32_t lParam) override {
        if (message == CXM_GONE) {
            ::SendNotifyMessageA(window_, message, static_cast<WPARAM>(generation_), static_cast<LPARAM>(lParam));
        } else if (message != CXM_RECEIVE) {
            ::SendMessageA(window_, message, 0, static_cast<LPARAM>(lParam));
        } else if (handOver_.Arrived()) {
            ::SendNotifyMessageA(window_, message, static_cast<WPARAM>(generation_), static_cast<LPARAM>(lParam));
        }
    }

private:
    HWND window_;
    TReceiveHandOver& handOver_;
    std::uintptr_t generation_;
};

}  // namespace velorin
