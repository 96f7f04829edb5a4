// Task groups: children that run at once on the shared executor, whose values the parent takes
// in the order they finish. A group exists only inside withTaskGroup(), which awaits every child
// before it returns, so no child can outlive the code that started it:
//
//   auto first = co_await withTaskGroup<std::optional<int>>(
//       [&](TaskGroup<std::optional<int>>& group) -> Task<std::optional<int>> {
//           group.addChild(fetch());
//           group.addChildFn([]() -> Task<std::optional<int>> { co_return 1; });
//           auto value = co_await group.next();
//           group.cancelAll();
//           co_return value ? *value : std::nullopt;
//       });
//
// Children inherit cancellation: cancelling the parent task cancels the group; cancelAll()
// cancels the children only.
#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "platform/runtime/Executor.h"
#include "platform/runtime/Task.h"

namespace platform::runtime {

template <class T>
class TaskGroup;

namespace detail {

template <class T>
struct GroupState {
    std::mutex mutex;
    std::deque<T> finished;            // guarded by mutex, like all below: values not yet taken
    std::size_t running = 0;           // children not finished yet
    std::optional<Resumer> waiter;     // the parent, suspended in next() or waitAll()
    std::optional<T>* slot = nullptr;  // next()'s answer; null while waitAll() waits
    bool discarding = false;           // waitAll(): values of finishing children are dropped

    void childFinished(T value) {
        std::optional<Resumer> toResume;
        {
            std::lock_guard lock(mutex);
            --running;
            if (waiter && slot) {
                *slot = std::move(value);
                slot = nullptr;
                toResume = std::move(waiter);
            } else {
                if (!discarding) finished.push_back(std::move(value));
                if (waiter && running == 0) toResume = std::move(waiter);
            }
            if (toResume) waiter.reset();
        }
        if (toResume) std::move(*toResume).resume();
    }

    // A child destroyed unfinished (its jobs were dropped at the runtime's end).
    void childAbandoned() {
        std::optional<Resumer> discarded;  // released after the lock
        std::lock_guard lock(mutex);
        --running;
        if (waiter && running == 0 && finished.empty()) {
            discarded = std::move(waiter);
            waiter.reset();
            slot = nullptr;
        }
    }

    // Takes a finished value, or reports that nothing is left; false when it has to wait.
    bool tryTake(std::optional<T>& out) {
        if (!finished.empty()) {
            out = std::move(finished.front());
            finished.pop_front();
            return true;
        }
        return running == 0;
    }

    void setWaiter(Resumer resumer, std::optional<T>* answer) {
        if (waiter) fatal("a task group is awaited twice at the same time");
        waiter.emplace(std::move(resumer));
        slot = answer;
    }
};

template <class T, class Body>
class GroupChildCore final : public TaskCore {
  public:
    GroupChildCore(std::stop_token token, std::shared_ptr<GroupState<T>> group, Body body,
                   Task<T> task)
        : TaskCore(globalExecutor(), std::move(token)),
          group_(std::move(group)),
          body_(std::move(body)),
          task_(std::move(task)) {
        if constexpr (!std::is_same_v<Body, NoBody>) task_ = body_();
        task_.handle().promise().core = this;
    }

    ~GroupChildCore() override {
        task_ = Task<T>();
        if (!finished_) group_->childAbandoned();
    }

    void start() {
        executor().async([self = shared_from_this(), this]() { task_.handle().resume(); });
    }

    void rootFinished() override {
        finished_ = true;
        group_->childFinished(task_.handle().promise().take());
    }

  private:
    std::shared_ptr<GroupState<T>> group_;
    Body body_;
    Task<T> task_;
    bool finished_ = false;
};

template <class T>
struct NextAwaiter {
    std::shared_ptr<GroupState<T>> state;
    std::optional<T> answer;

    bool await_ready() {
        std::lock_guard lock(state->mutex);
        return state->tryTake(answer);
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCore& core = coreOf(handle);
        std::lock_guard lock(state->mutex);
        if (state->tryTake(answer)) return false;
        state->setWaiter(Resumer(core.shared_from_this(), handle), &answer);
        return true;
    }
    std::optional<T> await_resume() { return std::move(answer); }
};

template <class T>
struct WaitAllAwaiter {
    std::shared_ptr<GroupState<T>> state;

    bool await_ready() {
        std::lock_guard lock(state->mutex);
        state->finished.clear();
        return state->running == 0;
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCore& core = coreOf(handle);
        std::lock_guard lock(state->mutex);
        state->finished.clear();
        if (state->running == 0) return false;
        state->discarding = true;
        state->setWaiter(Resumer(core.shared_from_this(), handle), nullptr);
        return true;
    }
    void await_resume() {
        std::lock_guard lock(state->mutex);
        state->discarding = false;
    }
};

struct GroupLink {
    std::stop_source group;
    void operator()() const { group.request_stop(); }
};

struct GroupRunner;

}  // namespace detail

template <class T>
class TaskGroup {
    static_assert(!std::is_void_v<T>, "a task group's children give a value");

  public:
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts `child` at once on the shared executor.
    void addChild(Task<T> child) {
        start(std::make_shared<detail::GroupChildCore<T, detail::NoBody>>(
            source_.get_token(), state_, detail::NoBody{}, std::move(child)));
    }
    // Starts the task made by `body()`, with `body` moved into the child (see spawnFn).
    template <class F>
    void addChildFn(F body) {
        start(std::make_shared<detail::GroupChildCore<T, F>>(source_.get_token(), state_,
                                                             std::move(body), Task<T>()));
    }

    // `co_await group.next()`: the next finished child's value in the order of finishing, or
    // absent when no child is left.
    detail::NextAwaiter<T> next() { return {state_, std::nullopt}; }
    // `co_await group.waitAll()`: waits until every child has finished; their values are dropped.
    detail::WaitAllAwaiter<T> waitAll() { return {state_}; }

    void cancelAll() { source_.request_stop(); }
    bool isCancelled() const { return source_.stop_requested(); }
    // No child running and no value waiting to be taken.
    bool isEmpty() const {
        std::lock_guard lock(state_->mutex);
        return state_->running == 0 && state_->finished.empty();
    }

  private:
    friend struct detail::GroupRunner;

    explicit TaskGroup(const std::stop_token& parent)
        : state_(std::make_shared<detail::GroupState<T>>()) {
        link_.emplace(parent, detail::GroupLink{source_});
    }

    template <class Core>
    void start(std::shared_ptr<Core> core) {
        {
            std::lock_guard lock(state_->mutex);
            ++state_->running;
        }
        core->start();
    }

    std::shared_ptr<detail::GroupState<T>> state_;
    std::stop_source source_;
    std::optional<std::stop_callback<detail::GroupLink>> link_;
};

namespace detail {

struct GroupRunner {
    template <class T, class F>
    static auto run(F body) -> Task<typename std::invoke_result_t<F&, TaskGroup<T>&>::value_type> {
        auto token = co_await currentToken();
        TaskGroup<T> group(token);
        auto result = co_await body(group);
        co_await group.waitAll();
        co_return result;
    }

    template <class T, class F>
    static Task<void> runVoid(F body) {
        auto token = co_await currentToken();
        TaskGroup<T> group(token);
        co_await body(group);
        co_await group.waitAll();
    }
};

}  // namespace detail

// Runs `body(group)` with a new group of children giving T, then awaits every child still
// running (without cancelling them) before it returns body's result.
template <class T, class F>
auto withTaskGroup(F body) {
    using R = typename std::invoke_result_t<F&, TaskGroup<T>&>::value_type;
    if constexpr (std::is_void_v<R>) {
        return detail::GroupRunner::runVoid<T>(std::move(body));
    } else {
        return detail::GroupRunner::run<T>(std::move(body));
    }
}

}  // namespace platform::runtime
