#pragma once
// How the component's code hands an event to the notification window on the owner thread.

#include "velorin/commx/comm_transfer.h"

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

}  // namespace velorin
