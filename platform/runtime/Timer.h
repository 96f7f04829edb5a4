// Timers on a queue: one-shot (after a delay) and repeating (every interval). A timer fires on
// its queue until it is invalidated or its Timer is destroyed. Once invalidate() has returned no
// new fire starts; invalidated from the timer's own serial queue it therefore never fires again.
// A repeating timer keeps to its grid of deadlines (start + k × interval); fires that passed
// while the queue was busy or the machine was blocked collapse into one.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"

namespace platform::runtime {

namespace detail {
struct TimerState;
}

class Timer {
  public:
    Timer() = default;
    Timer(Timer&&) noexcept;
    Timer& operator=(Timer&&) noexcept;
    ~Timer();

    // Fires `fire` once, on `queue`, when `delay` has passed.
    [[nodiscard]] static Timer after(Executor queue, Duration delay, std::function<void()> fire);
    // Fires `fire` on `queue` every `interval` (which must be positive), the first time one
    // interval from now.
    [[nodiscard]] static Timer every(Executor queue, Duration interval, std::function<void()> fire);

    void invalidate();
    // False once invalidated, and for a one-shot timer once it fired.
    bool isValid() const;

  private:
    explicit Timer(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TimerState> state_;
};

}  // namespace platform::runtime
