// A one-shot timer on the main thread's run loop, in its default mode: it runs its block once on
// the main thread when its interval has passed, unless invalidated first. Invalidating is
// idempotent and harmless on a timer that has fired. The timer is owned by whoever holds its
// reference: dropping the last reference invalidates it (its block holds its owner weakly, so
// nothing is lost).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

namespace platform::foundation {

class NSTimer;
using NSTimerRef = std::shared_ptr<NSTimer>;

class NSTimer : public std::enable_shared_from_this<NSTimer> {
  public:
    // The longest interval that is scheduled; a longer, infinite or NaN interval makes a timer
    // that stays valid and never fires.
    static constexpr double kMaximumInterval = 1.0e9;  // seconds, about 31 years
    // A zero or negative interval fires as soon as the run loop turns, after this long.
    static constexpr double kMinimumInterval = 0.0001;

    // Schedules a one-shot timer on the main run loop's default mode. Call on the main thread.
    [[nodiscard]] static NSTimerRef scheduledTimerWithTimeInterval(
        double seconds, std::function<void(NSTimer&)> block);

    // Stops the timer from firing; nothing happens when it already fired or was invalidated.
    void invalidate();
    // True until the timer fired or was invalidated.
    bool isValid() const { return valid_.load(std::memory_order_acquire); }
    // The interval as given (NaN and infinities included).
    double timeInterval() const { return interval_; }
    // Whether the interval was too long to schedule (the timer never fires).
    bool neverFires() const { return neverFires_; }

    struct Token {};
    NSTimer(Token, double interval, std::function<void(NSTimer&)> block);

  private:
    void fire();

    const double interval_;
    const bool neverFires_;
    std::function<void(NSTimer&)> block_;  // touched on the main thread only
    std::atomic<bool> valid_{true};
    platform::runtime::Timer timer_;  // set once, right after construction
};

namespace detail {
// Where the timers are scheduled: the main run loop's default mode. Today the main queue's
// timers stand in for it; the run loop replaces this one function.
[[nodiscard]] platform::runtime::Timer scheduleInDefaultMode(platform::runtime::Duration delay,
                                                             std::function<void()> fire);
// The delay of an interval in seconds; absent when the timer never fires.
std::optional<platform::runtime::Duration> delayForInterval(double seconds);
}  // namespace detail

}  // namespace platform::foundation
