// Task<T>: a lazy coroutine that runs as part of a task, the unit of cancellation. A task is
// started by spawn() or as a child of a task group; every Task awaited inside it runs in the
// same task (same cancellation flag, same executor). After any suspension the task continues on
// its executor. Cancellation is cooperative: code asks `co_await currentToken()` or
// `co_await isCancelled()` and stops on its own.
#pragma once

#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/runtime/Executor.h"
#include "platform/runtime/Job.h"
#include "platform/runtime/LiveCounts.h"

namespace platform::runtime {

template <class T>
class Task;

namespace detail {

// Marks a task started from a Task rather than from a callable that makes one.
struct NoBody {};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// One running task: its executor, its cancellation token, and ownership of its root frame (held
// by the derived class). Whoever can resume a suspended task holds it through a Resumer; when
// the last one goes (a job dropped at the runtime's end, a continuation never resumed), the task
// is destroyed with every frame it owns, so nothing leaks.
class TaskCore : public std::enable_shared_from_this<TaskCore> {
  public:
    TaskCore(Executor executor, std::stop_token token)
        : executor_(std::move(executor)), token_(std::move(token)) {}
    virtual ~TaskCore() = default;
    TaskCore(const TaskCore&) = delete;
    TaskCore& operator=(const TaskCore&) = delete;

    const Executor& executor() const { return executor_; }
    const std::stop_token& token() const { return token_; }

    // Called on the task's thread when the root coroutine has returned.
    virtual void rootFinished() = 0;

  private:
    Executor executor_;
    std::stop_token token_;
    [[no_unique_address]] LiveCounted<liveTaskCount> counted_;
};

// The right to resume one suspended coroutine of a task, exactly once, on the task's executor.
class Resumer {
  public:
    Resumer(std::shared_ptr<TaskCore> core, std::coroutine_handle<> handle)
        : core_(std::move(core)), handle_(handle) {}
    Resumer(Resumer&&) noexcept = default;
    Resumer& operator=(Resumer&&) noexcept = default;

    // Posts the resumption to the task's executor; callable from any thread.
    void resume() && {
        auto core = std::move(core_);
        const Executor executor = core->executor();
        executor.async([core = std::move(core), handle = handle_]() { handle.resume(); });
    }
    // Resumes at once; only from a job that already runs on the task's executor (a timer the
    // task set there), which keeps the resumption in its deadline's place.
    void resumeHere() && {
        const auto core = std::move(core_);
        handle_.resume();
    }

  private:
    std::shared_ptr<TaskCore> core_;
    std::coroutine_handle<> handle_;
};

struct PromiseBase {
    std::coroutine_handle<> continuation;  // the awaiting coroutine of the same task, if any
    TaskCore* core = nullptr;
    // Set by whichever comes second: the awaiting coroutine (back from starting this one) or
    // this one (at its end). The second continues the awaiting coroutine.
    std::atomic<bool> handoff{false};

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { fatal("an exception escaped a task"); }
};

template <class P>
TaskCore& coreOf(std::coroutine_handle<P> handle) {
    static_assert(std::is_base_of_v<PromiseBase, P>,
                  "runtime awaitables can only be awaited inside a platform::runtime::Task");
    TaskCore* core = handle.promise().core;
    if (!core) fatal("a Task was resumed outside a task: start it with spawn() or a task group");
    return *core;
}

struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
        PromiseBase& promise = handle.promise();
        if (!promise.continuation) {
            promise.core->rootFinished();
            return std::noop_coroutine();
        }
        if (promise.handoff.exchange(true, std::memory_order_acq_rel)) return promise.continuation;
        return std::noop_coroutine();  // finished synchronously: the awaiter carries on itself
    }
    void await_resume() noexcept {}
};

template <class T>
struct ValuePromise : PromiseBase {
    std::optional<T> value;
    void return_value(T v) { value.emplace(std::move(v)); }
    T take() { return std::move(*value); }
};

template <>
struct ValuePromise<void> : PromiseBase {
    void return_void() noexcept {}
    void take() noexcept {}
};

// Starts the awaited task inline and suspends only when it did not finish synchronously. (A
// symmetric transfer to the child would be shorter, but g++ 12 does not make it a tail call in
// sanitizer builds, so a loop of quick awaits would overflow the stack.)
template <class Promise>
struct TaskAwaiter {
    std::coroutine_handle<Promise> child;

    bool await_ready() noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> parent) {
        Promise& promise = child.promise();
        promise.continuation = parent;
        promise.core = &coreOf(parent);
        child.resume();
        return !promise.handoff.exchange(true, std::memory_order_acq_rel);
    }
    decltype(auto) await_resume() { return child.promise().take(); }
};

struct TokenAwaiter {
    std::stop_token token;
    bool await_ready() noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        token = coreOf(handle).token();
        return false;
    }
    std::stop_token await_resume() noexcept { return std::move(token); }
};

struct CancelledAwaiter {
    bool cancelled = false;
    bool await_ready() noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        cancelled = coreOf(handle).token().stop_requested();
        return false;
    }
    bool await_resume() noexcept { return cancelled; }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  public:
    using value_type = T;

    struct promise_type : detail::ValuePromise<T> {
        Task get_return_object() noexcept {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        detail::FinalAwaiter final_suspend() noexcept { return {}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { destroy(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Awaiting a task runs it to its end inside the awaiting task.
    detail::TaskAwaiter<promise_type> operator co_await() && noexcept { return {handle_}; }

    // For the runtime: the frame, still owned by this Task.
    Handle handle() const { return handle_; }

  private:
    explicit Task(Handle handle) : handle_(handle) {}
    void destroy() {
        if (handle_) std::exchange(handle_, {}).destroy();
    }
    Handle handle_;
};

// The current task's cancellation token: `auto token = co_await currentToken();`. A token may be
// copied into a block that runs elsewhere and asked there.
inline detail::TokenAwaiter currentToken() { return {}; }
// Whether the current task has been cancelled: `const bool stop = co_await isCancelled();`.
inline detail::CancelledAwaiter isCancelled() { return {}; }

}  // namespace platform::runtime
