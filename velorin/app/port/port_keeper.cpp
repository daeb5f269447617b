#include "velorin/app/port/port_keeper.h"

#include "platform/scoped_flag.h"

#include <exception>
#include <utility>

namespace velorin {

void TPortKeeper::Handle(TPortEvent event) {
    if (event == TPortEvent::Gone) {
        goneWaiting_ = true;
    } else {
        retryWaiting_ = true;
    }
    // Inside a running action: remembered, handled by the loop below once the action returns.
    if (running_) return;
    Drain();
}

void TPortKeeper::RunUserAction(std::function<void()> action) {
    if (running_) {
        userActions_.push_back(std::move(action));
        return;
    }
    std::exception_ptr error;
    {
        plat::ScopedFlag mark(running_);
        try {
            action();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // What came meanwhile, before the error reaches its display (which handles messages too).
    Drain();
    if (error) std::rethrow_exception(error);
}

std::uint32_t TPortKeeper::RetryIntervalMs() {
    switch (seam_.Condition()) {
    // On a followed port the configured number is looked for, as it wins when it comes back.
    case TPortCondition::Open:
        if (!seam_.OnFollowedPort()) return 0;
        return configuredRefused_ ? kRetryRefusedMs : kRetryMissingMs;
    case TPortCondition::Gone: return kRetryMissingMs;
    case TPortCondition::Closed: break;
    }
    return lastOutcome_ == TOpenOutcome::Refused ? kRetryRefusedMs : kRetryMissingMs;
}

std::optional<std::uint32_t> TPortKeeper::RetryTimerChange() {
    const std::uint32_t interval = RetryIntervalMs();
    if (interval == retryTimerMs_) return std::nullopt;
    retryTimerMs_ = interval;
    return interval;
}

void TPortKeeper::Drain() {
    {
        plat::ScopedFlag mark(running_);
        for (;;) {
            if (!userActions_.empty()) {
                const std::function<void()> action = std::move(userActions_.front());
                userActions_.pop_front();
                try {
                    action();
                } catch (...) {
                    seam_.DeferredActionFailed();
                }
            } else if (goneWaiting_) {
                goneWaiting_ = false;
                if (seam_.Condition() == TPortCondition::Gone) seam_.ClosePort();
            } else if (retryWaiting_) {
                retryWaiting_ = false;
                Retry();
            } else {
                break;
            }
            seam_.StateChanged();
        }
    }
    seam_.StateChanged();
}

void TPortKeeper::Retry() {
    const TPortCondition condition = seam_.Condition();
    bool leaveFollowed = false;
    if (condition == TPortCondition::Open && seam_.OnFollowedPort()) {
        // Every close purges what the reader sent: the followed port is left only for a
        // configured port known to take it over, never to find out whether it would.
        const TOpenOutcome configured = seam_.TryConfiguredPort();
        configuredRefused_ = configured == TOpenOutcome::Refused;
        leaveFollowed = configured == TOpenOutcome::Opened;
    } else {
        configuredRefused_ = false;
    }
    if (condition == TPortCondition::Gone || leaveFollowed) {
        seam_.ClosePort();
        seam_.StateChanged();
        // A user's action that came during the close decides what is opened.
        if (!userActions_.empty()) return;
    }
    if (seam_.Condition() != TPortCondition::Closed) return;
    // The configured number first: it always wins.
    lastOutcome_ = seam_.OpenPort();
    if (lastOutcome_ != TOpenOutcome::Missing) return;
    if (const std::optional<TOpenOutcome> followed = seam_.OpenFollowedPort()) lastOutcome_ = *followed;
}

}  // namespace velorin
