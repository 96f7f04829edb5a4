// The building blocks that keep window discovery orderly while it mixes tasks with blocking
// platform calls: the one serial discovery queue with `onAXQueue`, which runs a block there for
// an awaiting task; `boundedMap`, a task-group map with a fixed number of children at once; and
// `withTimeout`, which races an operation against a time limit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/Continuation.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TaskGroup.h"

namespace vexilo {

// "com.vexilo.axDiscovery": every accessibility and window-server call of a discovery pass runs
// here, one block at a time, for all applications of the process. Made once, on first use.
const platform::runtime::SerialQueue& discoveryQueue();

// The time limit of `withTimeout` as a duration: seconds × 10^9 in whole nanoseconds. A negative
// or not-a-number limit is 0; a limit too large to represent is cut to about a century.
platform::runtime::Duration timeoutDuration(double seconds);

// Runs `body` (returning std::optional<T>) on the discovery queue and answers its value; absent,
// without running the body, when the awaiting task was cancelled before the block started.
template <class Body>
auto onAXQueue(Body body) -> platform::runtime::Task<std::invoke_result_t<Body&>> {
    using Result = std::invoke_result_t<Body&>;
    namespace rt = platform::runtime;
    auto token = co_await rt::currentToken();
    auto start = [&body, token](rt::Continuation<Result> continuation) {
        discoveryQueue().async([continuation, token, body = std::move(body)]() mutable {
            // The test is made when the block starts: a block already running is not stopped.
            if (token.stop_requested()) {
                continuation.resume(Result{});
                return;
            }
            continuation.resume(body());
        });
    };
    auto value = co_await rt::withContinuation<Result>("onAXQueue(_:)", std::move(start));
    co_return value;
}

namespace detail {

template <class R, class Item, class Transform>
platform::runtime::Task<std::optional<R>> boundedChild(Item item, Transform transform) {
    auto cancelled = co_await platform::runtime::isCancelled();
    if (cancelled) co_return std::nullopt;
    auto value = co_await transform(std::move(item));
    co_return value;
}

}  // namespace detail

// Maps `items` through the asynchronous `transform` (item -> Task<std::optional<R>>) with at most
// `limit` children at once (at least one), keeping the present results in the order the children
// finished. A cancelled caller gets what was gathered so far; running children are cancelled
// and awaited, and their values dropped.
template <class Item, class Transform>
auto boundedMap(std::vector<Item> items, int limit, Transform transform)
    -> platform::runtime::Task<std::vector<typename std::invoke_result_t<Transform&, Item>::value_type::value_type>> {
    using R = typename std::invoke_result_t<Transform&, Item>::value_type::value_type;
    namespace rt = platform::runtime;
    auto body = [&items, limit, &transform](rt::TaskGroup<std::optional<R>>& group) -> rt::Task<std::vector<R>> {
        const std::size_t n = items.size();
        std::vector<R> results;
        results.reserve(n);
        std::size_t next = 0;
        auto addNext = [&] {
            if (next >= n) return;
            group.addChild(detail::boundedChild<R>(items[next], transform));
            ++next;
        };
        const auto firstBatch = static_cast<std::size_t>(std::max<std::int64_t>(
            1, std::min<std::int64_t>(static_cast<std::int64_t>(n), limit)));
        for (std::size_t slot = 0; slot < firstBatch; ++slot) {
            auto cancelled = co_await rt::isCancelled();
            if (cancelled) co_return results;
            addNext();
        }
        for (;;) {
            auto finished = co_await group.next();
            if (!finished) co_return results;
            auto cancelled = co_await rt::isCancelled();
            if (cancelled) {
                group.cancelAll();
                co_return results;
            }
            if (*finished) results.push_back(std::move(**finished));
            addNext();
        }
    };
    auto results = co_await rt::withTaskGroup<std::optional<R>>(std::move(body));
    co_return results;
}

namespace detail {

template <class R>
platform::runtime::Task<std::optional<R>> absentAfter(platform::runtime::Duration limit) {
    co_await platform::runtime::sleep(limit);
    co_return std::nullopt;
}

}  // namespace detail

// Races `operation` (() -> Task<std::optional<R>>) against a limit of `seconds`: the operation's
// answer when it ends first (absent included), absent when the limit passes first. Returns only
// after both have ended: an operation that cannot be interrupted delays the return, not the answer.
template <class Operation>
auto withTimeout(double seconds, Operation operation)
    -> platform::runtime::Task<typename std::invoke_result_t<Operation&>::value_type> {
    using Answer = typename std::invoke_result_t<Operation&>::value_type;  // std::optional<R>
    using R = typename Answer::value_type;
    namespace rt = platform::runtime;
    const rt::Duration limit = timeoutDuration(seconds);
    auto body = [&operation, limit](rt::TaskGroup<Answer>& group) -> rt::Task<Answer> {
        group.addChildFn(std::move(operation));
        group.addChild(detail::absentAfter<R>(limit));
        auto first = co_await group.next();
        group.cancelAll();
        co_return first ? std::move(*first) : Answer{};
    };
    auto answer = co_await rt::withTaskGroup<Answer>(std::move(body));
    co_return answer;
}

}  // namespace vexilo
