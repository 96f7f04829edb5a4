// A one-shot continuation: the bridge from callback code (a block on a serial queue, a
// completion handler) back into a waiting task.
//
//   auto token = co_await currentToken();
//   auto value = co_await withContinuation<std::optional<int>>("load", [&](auto continuation) {
//       queue.async([continuation, token] {
//           if (token.stop_requested()) return continuation.resume(std::nullopt);
//           continuation.resume(load());
//       });
//   });
//
// The start function runs at once, while the task suspends; the task continues on its own
// executor after resume(). A continuation is resumed exactly once: a second resume() is a
// programming error and aborts with the continuation's label, and so is one dropped without
// being resumed while the runtime runs (its task could never continue: the code after the
// await would silently not run). At the runtime's end, whatever still holds a continuation is
// dropped with it; the waiting task is then discarded quietly, with its frames, and nothing
// after its await runs.
#pragma once

#include <atomic>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"

namespace platform::runtime {

namespace detail {

template <class T>
struct ContinuationState {
    explicit ContinuationState(std::string label) : label(std::move(label)) {}

    const std::string label;
    std::atomic<bool> resumed{false};
    std::mutex mutex;
    std::optional<Stored<T>> value;  // guarded by mutex, with the two below
    std::optional<Resumer> resumer;  // set once the task is suspended
    bool dropped = false;            // every Continuation went away unresumed
};

// Shared by the copies of one Continuation; its end without a resume releases the task.
template <class T>
struct ContinuationLink {
    explicit ContinuationLink(std::shared_ptr<ContinuationState<T>> state)
        : state(std::move(state)) {}
    ~ContinuationLink() {
        if (state->resumed.load()) return;
        const Runtime* runtime = installedRuntime();
        if (runtime && !runtime->isShuttingDown()) {
            fatal("continuation '" + state->label + "' was dropped without being resumed");
        }
        std::optional<Resumer> discarded;  // released after the lock
        std::lock_guard lock(state->mutex);
        state->dropped = true;
        discarded = std::move(state->resumer);
        state->resumer.reset();
    }
    std::shared_ptr<ContinuationState<T>> state;
};

}  // namespace detail

template <class T>
class Continuation {
  public:
    explicit Continuation(std::shared_ptr<detail::ContinuationLink<T>> link)
        : link_(std::move(link)) {}

    void resume(detail::Stored<T> value) const requires(!std::is_void_v<T>) {
        deliver(std::move(value));
    }
    void resume() const requires std::is_void_v<T> { deliver(std::monostate{}); }

    const std::string& label() const { return link_->state->label; }

  private:
    void deliver(detail::Stored<T> value) const {
        auto& state = *link_->state;
        if (state.resumed.exchange(true)) {
            detail::fatal("continuation '" + state.label + "' was resumed more than once");
        }
        std::optional<detail::Resumer> waiting;
        {
            std::lock_guard lock(state.mutex);
            state.value.emplace(std::move(value));
            waiting = std::move(state.resumer);
            state.resumer.reset();
        }
        if (waiting) std::move(*waiting).resume();
    }

    std::shared_ptr<detail::ContinuationLink<T>> link_;
};

namespace detail {

template <class T, class Start>
struct ContinuationAwaiter {
    std::string label;
    Start start;
    std::shared_ptr<ContinuationState<T>> state;

    bool await_ready() noexcept { return false; }

    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCore& core = coreOf(handle);
        auto shared = std::make_shared<ContinuationState<T>>(std::move(label));
        state = shared;
        {
            // Run from a local: another thread may resume the task (and end this awaiter)
            // before the start function has returned.
            Start run = std::move(start);
            run(Continuation<T>(std::make_shared<ContinuationLink<T>>(shared)));
        }
        std::lock_guard lock(shared->mutex);
        if (shared->value) return false;  // resumed already: carry on at once
        if (!shared->dropped) shared->resumer.emplace(core.shared_from_this(), handle);
        return true;
    }

    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }
};

}  // namespace detail

template <class T, class Start>
auto withContinuation(std::string label, Start start) {
    return detail::ContinuationAwaiter<T, Start>{std::move(label), std::move(start), nullptr};
}

}  // namespace platform::runtime
