/*
 * Each Timer owns a shared TimerState, and the job posted to the queue reaches that state only
 * through a weak pointer, so a fire still waiting on the queue does not keep the state alive. arm
 * posts one fire for a deadline and records it as pending. onFire runs the callback outside the
 * lock and, for a repeating timer, arms the next deadline on the grid. invalidate clears validity,
 * cancels the pending item and drops the callback; the Timer's destructor and move assignment both
 * call it.
 */
#include "platform/runtime/Timer.h"

#include <mutex>

namespace platform::runtime {

namespace detail {

struct TimerState : std::enable_shared_from_this<TimerState> {
    TimerState(Executor queue, Duration interval, bool repeats, std::function<void()> fire)
        : queue(std::move(queue)),
          interval(interval),
          repeats(repeats),
          fire(std::make_shared<std::function<void()>>(std::move(fire))) {}

    const Executor queue;
    const Duration interval;
    const bool repeats;

    std::mutex mutex;
    bool valid = true;  // guarded by mutex, like the three below
    Instant deadline;
    WorkItem pending;
    std::shared_ptr<std::function<void()>> fire;  // a running fire keeps its own reference

    void arm(Instant at) {
        {
            std::lock_guard lock(mutex);
            if (!valid) return;
            deadline = at;  // before posting: the fire may run on another thread at once
        }
        // If the state is gone by the time the deadline comes, the fire does nothing.
        WorkItem item = queue.asyncAt(at, [weak = weak_from_this()]() {
            if (auto self = weak.lock()) self->onFire();
        });
        {
            std::lock_guard lock(mutex);
            if (valid) {
                pending = std::move(item);
                return;
            }
        }
        // invalidate ran between the post and this point, saw no pending item and so could not
        // cancel this one; it is cancelled here instead.
        item.cancel();
    }

    void onFire() {
        std::shared_ptr<std::function<void()>> callback;
        {
            std::lock_guard lock(mutex);
            if (!valid) return;
            // Running a copy lets the callback run outside the lock and outlive an invalidate made
            // during the call.
            callback = fire;
            if (!repeats) {
                valid = false;
                fire.reset();
            }
        }
        (*callback)();
        if (!repeats) return;
        Instant next;
        {
            std::lock_guard lock(mutex);
            // An invalidate made inside the callback stops the re-arming here.
            if (!valid) return;
            next = deadline + interval;
            const Instant current = now();
            // With an interval of 10 ms, a last deadline of 100 and now at 135, next is 110; 25 /
            // 10 = 2, plus 1 gives 3 steps, so next becomes 140 and the missed 110, 120 and 130
            // become this one fire.
            if (next <= current) next += ((current - next) / interval + 1) * interval;
        }
        arm(next);
    }

    void invalidate() {
        WorkItem item;
        std::shared_ptr<std::function<void()>> callback;  // released outside the lock
        {
            std::lock_guard lock(mutex);
            valid = false;
            item = std::move(pending);
            callback = std::move(fire);
        }
        item.cancel();
    }
};

}  // namespace detail

Timer::Timer(Timer&&) noexcept = default;

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        // The timer this object held is stopped before it takes the other's state.
        invalidate();
        state_ = std::move(other.state_);
    }
    return *this;
}

Timer::~Timer() { invalidate(); }

Timer Timer::after(Executor queue, Duration delay, std::function<void()> fire) {
    auto state =
        std::make_shared<detail::TimerState>(std::move(queue), delay, false, std::move(fire));
    state->arm(now() + delay);
    return Timer(std::move(state));
}

Timer Timer::every(Executor queue, Duration interval, std::function<void()> fire) {
    if (interval <= Duration::zero()) detail::fatal("a repeating timer needs a positive interval");
    auto state =
        std::make_shared<detail::TimerState>(std::move(queue), interval, true, std::move(fire));
    state->arm(now() + interval);
    return Timer(std::move(state));
}

void Timer::invalidate() {
    if (state_) state_->invalidate();
}

bool Timer::isValid() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->valid;
}

}  // namespace platform::runtime
