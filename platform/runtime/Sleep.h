// sleep(): suspends the current task for a while on the continuous clock, and ends early when
// the task is cancelled. `const bool slept = co_await sleep(d);` is true when the whole time
// passed and false when cancellation ended it (also when the task was cancelled already).
#pragma once

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Task.h"

namespace platform::runtime {

namespace detail {

// Shared by the timer job (which owns it) and the cancellation callback (which only observes
// it), so that a timer dropped at the runtime's end releases the task.
struct SleepState {
    enum class Outcome { waiting, slept, cancelled };

    std::mutex mutex;
    Outcome outcome = Outcome::waiting;  // guarded by mutex, with the three below
    std::optional<Resumer> resumer;      // set once the task is suspended
    bool* slot = nullptr;                // the awaiter's answer; alive while resumer is
    WorkItem timer;

    // Records the outcome when it is the first; hands back the task to resume, if suspended.
    std::optional<Resumer> wake(Outcome what) {
        std::optional<Resumer> toResume;
        WorkItem toCancel;
        {
            std::lock_guard lock(mutex);
            if (outcome != Outcome::waiting) return std::nullopt;
            outcome = what;
            if (resumer) {
                *slot = what == Outcome::slept;
                toResume = std::move(resumer);
                resumer.reset();
            }
            if (what == Outcome::cancelled) toCancel = timer;
        }
        toCancel.cancel();
        return toResume;
    }
};

struct SleepCancel {
    std::weak_ptr<SleepState> state;
    void operator()() const {
        auto s = state.lock();
        if (!s) return;
        auto toResume = s->wake(SleepState::Outcome::cancelled);
        if (toResume) std::move(*toResume).resume();  // any thread: post to the executor
    }
};

struct SleepAwaiter {
    explicit SleepAwaiter(Instant deadline) : deadline(deadline) {}

    Instant deadline;
    bool slept = false;
    std::optional<std::stop_callback<SleepCancel>> onCancel;

    bool await_ready() noexcept { return false; }

    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCore& core = coreOf(handle);
        if (core.token().stop_requested()) return false;
        auto state = std::make_shared<SleepState>();
        WorkItem timer = core.executor().asyncAt(deadline, [state]() {
            // Already on the task's executor, at the deadline's place in the order.
            auto toResume = state->wake(SleepState::Outcome::slept);
            if (toResume) std::move(*toResume).resumeHere();
        });
        {
            std::lock_guard lock(state->mutex);
            state->timer = timer;
        }
        // Runs at once when the task was cancelled meanwhile; it then only records the outcome.
        onCancel.emplace(core.token(), SleepCancel{state});
        std::lock_guard lock(state->mutex);
        if (state->outcome != SleepState::Outcome::waiting) {
            slept = state->outcome == SleepState::Outcome::slept;
            return false;
        }
        state->slot = &slept;
        state->resumer.emplace(core.shared_from_this(), handle);
        return true;
    }

    bool await_resume() noexcept { return slept; }
};

}  // namespace detail

inline detail::SleepAwaiter sleepUntil(Instant deadline) { return detail::SleepAwaiter(deadline); }
inline detail::SleepAwaiter sleep(Duration duration) {
    return detail::SleepAwaiter(now() + duration);
}

}  // namespace platform::runtime
