// Unstructured tasks: spawn() starts a task on an executor and returns a join handle to await
// its result or cancel it. Dropping the handle does not stop the task. A spawned task has its
// own cancellation flag (it does not inherit the spawner's).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <vector>

#include "platform/runtime/Executor.h"
#include "platform/runtime/Task.h"

namespace platform::runtime {

namespace detail {

template <class T>
struct JoinState {
    std::stop_source source;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Stored<T>> result;  // guarded by mutex, with the two below
    bool abandoned = false;           // the task was destroyed before it finished
    std::vector<Resumer> waiters;

    void finish(Stored<T> value) {
        std::vector<Resumer> waiting;
        {
            std::lock_guard lock(mutex);
            result.emplace(std::move(value));
            waiting.swap(waiters);
        }
        changed.notify_all();
        for (auto& waiter : waiting) std::move(waiter).resume();
    }

    void abandon() {
        std::vector<Resumer> waiting;  // released after the lock: they can never be resumed
        {
            std::lock_guard lock(mutex);
            if (result) return;
            abandoned = true;
            waiting.swap(waiters);
        }
        changed.notify_all();
    }
};

// A spawned task. `Body` is the callable that made the task (kept alive as long as its
// coroutine frame, which may refer to its captures) or NoBody.
template <class T, class Body>
class SpawnCore final : public TaskCore {
  public:
    SpawnCore(Executor executor, std::shared_ptr<JoinState<T>> join, Body body, Task<T> task)
        : TaskCore(std::move(executor), join->source.get_token()),
          join_(std::move(join)),
          body_(std::move(body)),
          task_(std::move(task)) {
        if constexpr (!std::is_same_v<Body, NoBody>) task_ = body_();
        task_.handle().promise().core = this;
    }

    ~SpawnCore() override {
        task_ = Task<T>();  // destroy the frame before the body it may refer to
        if (!finished_) join_->abandon();
    }

    void start() {
        executor().async([self = shared_from_this(), this]() { task_.handle().resume(); });
    }

    void rootFinished() override {
        finished_ = true;
        if constexpr (std::is_void_v<T>) {
            join_->finish(std::monostate{});
        } else {
            join_->finish(task_.handle().promise().take());
        }
    }

  private:
    std::shared_ptr<JoinState<T>> join_;
    Body body_;
    Task<T> task_;
    bool finished_ = false;
};

// Gives the result of the task: a copy, or with `Take` the result itself, moved out.
template <class T, bool Take = false>
struct JoinAwaiter {
    std::shared_ptr<JoinState<T>> state;

    bool await_ready() {
        std::lock_guard lock(state->mutex);
        return state->result.has_value();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCore& core = coreOf(handle);
        std::lock_guard lock(state->mutex);
        if (state->result) return false;
        // A task that was destroyed unfinished never answers; the waiter is discarded with it.
        if (!state->abandoned) state->waiters.emplace_back(core.shared_from_this(), handle);
        return true;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) {
            std::lock_guard lock(state->mutex);
            if constexpr (Take) {
                return std::move(*state->result);
            } else {
                return *state->result;
            }
        }
    }
};

}  // namespace detail

template <class T>
class JoinHandle {
  public:
    JoinHandle() = default;
    explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> state) : state_(std::move(state)) {}

    // Requests cancellation of the task (and, through it, of its group children).
    void cancel() const { state_->source.request_stop(); }
    bool isCancelled() const { return state_->source.stop_requested(); }
    bool isFinished() const {
        std::lock_guard lock(state_->mutex);
        return state_->result.has_value();
    }
    // The result once finished (a copy); absent before.
    std::optional<detail::Stored<T>> result() const {
        std::lock_guard lock(state_->mutex);
        return state_->result;
    }
    // Real threads only: blocks the caller until the task finished or `timeout` passed.
    std::optional<detail::Stored<T>> waitFor(Duration timeout) const {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_for(lock, timeout,
                                 [&] { return state_->result.has_value() || state_->abandoned; });
        return state_->result;
    }

    // `co_await handle` gives the task's result (a copy; several tasks may await it).
    detail::JoinAwaiter<T> operator co_await() const { return {state_}; }
    // For the handle's only reader: `co_await handle.take()` moves the result out instead of
    // copying it, and takeFinished() does so once the task has finished. The result is spent
    // afterwards.
    detail::JoinAwaiter<T, true> take() const { return {state_}; }
    detail::Stored<T> takeFinished() const {
        std::lock_guard lock(state_->mutex);
        return std::move(*state_->result);
    }

    explicit operator bool() const { return state_ != nullptr; }

  private:
    std::shared_ptr<detail::JoinState<T>> state_;
};

template <class T>
JoinHandle<T> spawn(Executor executor, Task<T> task) {
    auto join = std::make_shared<detail::JoinState<T>>();
    auto core = std::make_shared<detail::SpawnCore<T, detail::NoBody>>(
        std::move(executor), join, detail::NoBody{}, std::move(task));
    core->start();
    return JoinHandle<T>(std::move(join));
}

template <class T>
JoinHandle<T> spawn(Task<T> task) {
    return spawn(globalExecutor(), std::move(task));
}

// Spawns the task made by calling `body()`, with `body` moved into the task so that a coroutine
// lambda's captures live as long as its frame.
template <class F>
auto spawnFn(Executor executor, F body) {
    using T = typename std::invoke_result_t<F&>::value_type;
    auto join = std::make_shared<detail::JoinState<T>>();
    auto core = std::make_shared<detail::SpawnCore<T, F>>(std::move(executor), join,
                                                          std::move(body), Task<T>());
    core->start();
    return JoinHandle<T>(std::move(join));
}

template <class F>
auto spawnFn(F body) {
    return spawnFn(globalExecutor(), std::move(body));
}

}  // namespace platform::runtime
