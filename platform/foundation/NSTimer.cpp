#include "platform/foundation/NSTimer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/runtime/Executor.h"

namespace platform::foundation {

namespace runtime = platform::runtime;

namespace detail {

runtime::Timer scheduleInDefaultMode(runtime::Duration delay, std::function<void()> fire) {
    return runtime::Timer::after(runtime::mainQueue(), delay, std::move(fire));
}

std::optional<runtime::Duration> delayForInterval(double seconds) {
    // The negated test also catches NaN.
    if (!(seconds <= NSTimer::kMaximumInterval)) return std::nullopt;
    const double clamped = std::max(seconds, NSTimer::kMinimumInterval);
    // At most 1e18 nanoseconds: inside the range of the duration's 64-bit count.
    return runtime::Duration(static_cast<std::int64_t>(std::llround(clamped * 1e9)));
}

}  // namespace detail

NSTimer::NSTimer(Token, double interval, std::function<void(NSTimer&)> block)
    : interval_(interval),
      neverFires_(!detail::delayForInterval(interval)),
      block_(std::move(block)) {}

NSTimerRef NSTimer::scheduledTimerWithTimeInterval(double seconds,
                                                   std::function<void(NSTimer&)> block) {
    auto timer = std::make_shared<NSTimer>(Token{}, seconds, std::move(block));
    if (auto delay = detail::delayForInterval(seconds)) {
        std::weak_ptr<NSTimer> weak = timer;
        timer->timer_ = detail::scheduleInDefaultMode(*delay, [weak] {
            if (auto self = weak.lock()) self->fire();
        });
    }
    return timer;
}

void NSTimer::fire() {
    if (!valid_.exchange(false, std::memory_order_acq_rel)) return;
    // Keeps the block alive while it runs, even when it drops the last reference to the timer.
    auto self = shared_from_this();
    auto block = std::move(block_);
    block_ = nullptr;
    if (block) block(*this);
}

void NSTimer::invalidate() {
    valid_.store(false, std::memory_order_release);
    timer_.invalidate();
    block_ = nullptr;
}

}  // namespace platform::foundation
