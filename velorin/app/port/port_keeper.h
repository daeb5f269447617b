#pragma once
// TPortKeeper: the one owner of the port's opening and closing. Promises:
// - one port action at a time; the retries (timer, device arrival, resume), the "gone"
//   notification and the user's own port actions all come to it as events;
// - an event that comes while an action waits (opening and closing handle messages) is
//   remembered and handled once that action is over, never inside it;
// - after an action: the user's actions first, then the closing of a gone port, then one retry
//   however many retry events came;
// - retries every kRetryMissingMs (1000 ms), or kRetryRefusedMs (10000 ms) for a port that
//   refuses its settings.
// Portable: it drives a TPortKeeperSeam; the window wires it to its timer and messages.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace velorin {

enum class TPortCondition {
    Open,  // open and working
    Gone,  // open, but its device has gone away
    Closed,
};

enum class TOpenOutcome {
    Opened,
    Missing,  // the port could not be opened (absent, held by another program)
    Refused,  // the port is there but refused a setting
};

enum class TPortEvent {
    Gone,           // the open port's device went away
    RetryTimer,     // the retry interval has passed
    DeviceArrived,  // a port device arrived
    Resumed,        // the system resumed from sleep
};

// Milliseconds between retries: often enough that a reader plugged in again works before the
// next scan, rarely enough that a missing port costs nothing. A port that refuses its settings
// is not mended by time, only by a device event (or a user's choice), so it is retried seldom.
inline constexpr std::uint32_t kRetryMissingMs = 1000;
inline constexpr std::uint32_t kRetryRefusedMs = 10000;

// What the keeper drives. ClosePort and OpenPort may handle messages, and so call back into the
// keeper; they raise nothing.
class TPortKeeperSeam {
public:
    virtual ~TPortKeeperSeam() = default;
    virtual TPortCondition Condition() = 0;
    virtual void ClosePort() = 0;
    virtual TOpenOutcome OpenPort() = 0;
    // After every action and every handled burst of events: the tray and the retry timer.
    virtual void StateChanged() = 0;
    // A user's action that had to wait raised an error; called inside the catch block.
    virtual void DeferredActionFailed() = 0;

    // Following the reader to another COM number (FollowReader=1); the defaults follow nothing.
    // After the configured port was found missing: open the one free port of the remembered
    // device, if there is one (nullopt: no port to follow to, nothing was opened).
    virtual std::optional<TOpenOutcome> OpenFollowedPort() { return std::nullopt; }
    // The open port is a followed one, not the configured number.
    virtual bool OnFollowedPort() { return false; }
    // On a followed port: whether the configured port could be had now, learnt without leaving
    // the open one. Opened: the reader's kind of device is there and its port takes the settings
    // (it wins); Refused: it is there but refuses them; Missing: anything else.
    virtual TOpenOutcome TryConfiguredPort() { return TOpenOutcome::Missing; }
};

class TPortKeeper {
public:
    explicit TPortKeeper(TPortKeeperSeam& seam) : seam_(seam) {}
    TPortKeeper(const TPortKeeper&) = delete;
    TPortKeeper& operator=(const TPortKeeper&) = delete;

    void Handle(TPortEvent event);
    // A port action of the user's (it may close and open the port itself). Runs at once when no
    // port action runs, and then raises what it raises; otherwise it runs after the running one,
    // before any retry, and its error goes to DeferredActionFailed.
    void RunUserAction(std::function<void()> action);
    // The outcome of an open the user's action made, for the tray and the retry interval.
    void NoteOpenOutcome(TOpenOutcome outcome) { lastOutcome_ = outcome; }

    bool Busy() const { return running_; }
    TOpenOutcome LastOutcome() const { return lastOutcome_; }
    // The retry timer's interval now; 0: no timer (the configured port is open).
    std::uint32_t RetryIntervalMs();
    // The retry timer as it must be set now, when that differs from how it was last set: the
    // interval, 0 to stop it. Nothing while it is right: setting it again would restart its count.
    std::optional<std::uint32_t> RetryTimerChange();

private:
    void Drain();
    void Retry();

    TPortKeeperSeam& seam_;
    bool running_ = false;
    bool goneWaiting_ = false;
    bool retryWaiting_ = false;
    std::deque<std::function<void()>> userActions_;
    TOpenOutcome lastOutcome_ = TOpenOutcome::Opened;
    // On a followed port, the configured port's last trial refused the settings: looked at again
    // seldom, as a closed port that refuses them is.
    bool configuredRefused_ = false;
    std::uint32_t retryTimerMs_ = 0;  // the retry timer's interval as last set; 0: none
};

}  // namespace velorin
