/*
 * Tests TaskGroup under a fixture whose virtual clock makes elapsed() exact. next() yields child
 * results in finish order and an empty optional once no children remain. withTaskGroup returns
 * only after every child has ended. cancelAll and cancelling the parent cut children's sleeps
 * short without cancelling the parent. Children added after cancelAll start cancelled. withTimeout
 * builds a race on these rules, and uninterruptible is a child that cancellation cannot shorten.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/runtime/Continuation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/TaskGroup.h"
#include "tests/support/RuntimeFixture.h"

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

class TaskGroupTest : public testsupport::DeterministicRuntimeFixture {};

Task<int> finishAfter(Duration delay, int value) {
    co_await sleep(delay);
    co_return value;
}

// A child that reports whether its sleep ran to the end (1) or was cut by cancellation (0).
Task<int> sleeper(Duration duration) {
    // sleep resumes with false when cancellation ends it early, so 0 marks a child that was cut
    // short.
    const bool slept = co_await sleep(duration);
    co_return slept ? 1 : 0;
}

TEST_F(TaskGroupTest, NextGivesValuesInTheOrderChildrenFinish) {
    const auto values = runtime.runBlocking([]() -> Task<std::vector<int>> {
        co_return co_await withTaskGroup<int>([](TaskGroup<int>& group) -> Task<std::vector<int>> {
            group.addChild(finishAfter(3s, 3));
            group.addChild(finishAfter(1s, 1));
            group.addChild(finishAfter(2s, 2));
            std::vector<int> order;
            for (;;) {
                auto value = co_await group.next();
                // An empty value means no children are left.
                if (!value) break;
                order.push_back(*value);
            }
            co_return order;
        });
    });
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    // Children run concurrently, so the total is the longest delay, 3 s, not the 6 s sum.
    EXPECT_EQ(elapsed(), 3s);
}

TEST_F(TaskGroupTest, GroupEndsOnlyAfterChildrenLeftRunning) {
    bool childDone = false;
    const int answer = runtime.runBlocking([&]() -> Task<int> {
        co_return co_await withTaskGroup<int>([&](TaskGroup<int>& group) -> Task<int> {
            group.addChildFn([&]() -> Task<int> {
                co_await sleep(5s);
                childDone = true;
                co_return 0;
            });
            // The body returns at 0 s, but withTaskGroup waits for the 5 s child, so elapsed is 5
            // s and childDone is true.
            co_return 1;  // returns without taking the child's value
        });
    });
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(childDone);
    EXPECT_EQ(elapsed(), 5s);
}

TEST_F(TaskGroupTest, CancelAllEndsTheChildrenAndLeavesTheParentRunning) {
    const auto result = runtime.runBlocking([]() -> Task<std::vector<int>> {
        auto sleptFully =
            co_await withTaskGroup<int>([](TaskGroup<int>& group) -> Task<std::vector<int>> {
                group.addChild(finishAfter(1s, -1));
                group.addChild(sleeper(10s));
                group.addChild(sleeper(20s));
                auto first = co_await group.next();  // the one-second child
                // At 1 s both sleepers are cut short and finish with 0, so rest becomes {-1, 0, 0}
                // and neither waits out 10 s or 20 s.
                group.cancelAll();
                std::vector<int> rest{*first};
                for (;;) {
                    auto value = co_await group.next();
                    if (!value) break;
                    rest.push_back(*value);
                }
                co_return rest;
            });
        // Cancelling the group does not cancel the task that owns it, so this reads false and
        // appends 0.
        const bool parentCancelled = co_await isCancelled();
        sleptFully.push_back(parentCancelled ? 1 : 0);
        co_return sleptFully;
    });
    EXPECT_EQ(result, (std::vector<int>{-1, 0, 0, 0}));
    EXPECT_EQ(elapsed(), 1s);
}

TEST_F(TaskGroupTest, CancellingTheParentTaskCancelsItsChildren) {
    auto handle = spawnFn([]() -> Task<int> {
        co_return co_await withTaskGroup<int>([](TaskGroup<int>& group) -> Task<int> {
            group.addChild(sleeper(10s));
            group.addChild(sleeper(10s));
            int total = 0;
            for (;;) {
                auto value = co_await group.next();
                if (!value) break;
                total += *value;
            }
            co_return total;
        });
    });
    runtime.advance(2s);
    // At 2 s both sleepers wake with false and the total is 0; the clock moves no further.
    handle.cancel();
    runtime.runUntil([&] { return handle.isFinished(); });
    EXPECT_EQ(handle.result(), 0) << "both children were cut short";
    EXPECT_EQ(elapsed(), 2s);
}

TEST_F(TaskGroupTest, ChildrenAddedToACancelledGroupStartCancelled) {
    const int slept = runtime.runBlocking([]() -> Task<int> {
        co_return co_await withTaskGroup<int>([](TaskGroup<int>& group) -> Task<int> {
            // Cancelled before the child exists, so the child's sleep returns false at once and
            // the clock stays at 0 s.
            group.cancelAll();
            group.addChild(sleeper(10s));
            auto value = co_await group.next();
            co_return *value;
        });
    });
    EXPECT_EQ(slept, 0);
    EXPECT_EQ(elapsed(), 0s);
}

// Races `operation` against a time limit: the first child to finish gives the answer, and the
// group still waits for the other one (cancelled) before it ends.
Task<std::optional<int>> withTimeout(Duration limit, Task<std::optional<int>> operation) {
    // Capturing by reference works because operation lives in this coroutine's frame, which stays
    // alive while it awaits the group.
    co_return co_await withTaskGroup<std::optional<int>>(
        [&](TaskGroup<std::optional<int>>& group) -> Task<std::optional<int>> {
            group.addChild(std::move(operation));
            group.addChildFn([limit]() -> Task<std::optional<int>> {
                co_await sleep(limit);
                co_return std::nullopt;
            });
            auto first = co_await group.next();
            // next() is not called again, so the cancelled loser's value is discarded.
            group.cancelAll();
            co_return *first;
        });
}

Task<std::optional<int>> interruptible(Duration takes, std::optional<int> answer) {
    const bool slept = co_await sleep(takes);
    // A cut-short sleep gives nullopt rather than the answer.
    if (!slept) co_return std::nullopt;
    co_return answer;
}

// A platform call that cannot be interrupted: a block on a serial queue that blocks for `takes`.
Task<std::optional<int>> uninterruptible(SerialQueue queue, Duration takes, int answer) {
    co_return co_await withContinuation<std::optional<int>>(
        "blocking", [&](Continuation<std::optional<int>> c) {
            // The block ignores cancellation and holds the queue for the full time, so the group
            // cannot end until it resumes.
            queue.async([c, takes, answer] {
                blockFor(takes);
                c.resume(answer);
            });
        });
}

TEST_F(TaskGroupTest, TimeoutRaceAnswersWithTheFirstChildAndEndsAfterBoth) {
    SerialQueue queue("com.vexilo.axDiscovery");
    struct Case {
        const char* name;
        std::function<Task<std::optional<int>>()> operation;
        std::optional<int> answer;
        Duration returnsAt;
    };
    // With 30 s, the 10 s timer wins and cancels the sleep. With 12 s, the timer's nullopt wins at
    // 10 s, but the group ends at 12 s when the blocking call resumes.
    const Case cases[] = {
        {"answer at 2 s wins against 10 s", [] { return interruptible(2s, 42); }, 42, 2s},
        {"own absent answer before the limit", [] { return interruptible(1s, std::nullopt); },
         std::nullopt, 1s},
        {"still running at 10 s", [] { return interruptible(30s, 1); }, std::nullopt, 10s},
        {"uninterruptible call of 12 s", [&] { return uninterruptible(queue, 12s, 1); },
         std::nullopt, 12s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instant begin = runtime.now();
        const auto answer = runtime.runBlocking(withTimeout(10s, c.operation()));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(runtime.now() - begin, c.returnsAt);
    }
}

}  // namespace
}  // namespace platform::runtime
