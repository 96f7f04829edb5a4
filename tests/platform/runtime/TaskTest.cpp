/*
 * Tests Task, spawn and withContinuation on a DeterministicRuntime with a virtual clock. Awaited
 * tasks pass values and share cancellation, and handles can be awaited repeatedly. spawnFn keeps
 * lambda captures alive until the task ends. Sleep ends early on cancellation and leaves no timer.
 * A task resumes on its own executor after each suspension, and synchronous awaits do not grow the
 * stack. Further tests cover the onQueue bridge, the aborts for a dropped or doubly resumed
 * continuation, and quiet discard of suspended tasks when the runtime ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Continuation.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"
#include "tests/support/RuntimeFixture.h"

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

class TaskTest : public testsupport::DeterministicRuntimeFixture {};

Task<int> answerAfter(Duration delay, int value) {
    co_await sleep(delay);
    co_return value;
}

Task<bool> cancelledInside() {
    const bool cancelled = co_await isCancelled();
    co_return cancelled;
}

Task<int> immediately(int value) { co_return value; }

TEST_F(TaskTest, AwaitedTasksPassTheirValuesAndShareTheTaskCancellation) {
    auto handle = spawnFn([]() -> Task<std::string> {
        const int first = co_await answerAfter(1s, 20);
        const int second = co_await answerAfter(2s, 22);
        co_return std::to_string(first + second);
    });
    runtime.runUntil([&] { return handle.isFinished(); });
    EXPECT_EQ(handle.result(), "42");
    // The two awaits run one after the other, so the delays add: 1 s + 2 s = 3 s.
    EXPECT_EQ(elapsed(), 3s);

    auto cancelled = spawn(cancelledInside());
    cancelled.cancel();
    // Cancelled right after spawn, so isCancelled inside the task reports true.
    EXPECT_TRUE(runtime.runBlocking([&]() -> Task<bool> { co_return co_await cancelled; }));
}

TEST_F(TaskTest, SpawnedTaskIsAwaitedThroughItsHandle) {
    auto producer = spawn(answerAfter(1s, 5));
    const int total = runtime.runBlocking([producer]() -> Task<int> {
        const int value = co_await producer;
        const int again = co_await producer;  // a finished task answers again at once
        co_return value + again;
    });
    EXPECT_EQ(total, 10);
    // Both awaits share one run of producer, so the clock moves 1 s, not 2 s.
    EXPECT_EQ(elapsed(), 1s);
}

TEST_F(TaskTest, SpawnFnKeepsTheLambdaCapturesAliveAcrossSuspensions) {
    auto owned = std::make_shared<std::string>("captured");
    std::weak_ptr<std::string> watch = owned;
    // A coroutine lambda reaches its captures through the closure object, not through its frame,
    // so spawnFn must keep the closure alive across the 1 s sleep for *owned to be readable.
    auto handle =
        spawnFn([owned = std::move(owned), label = std::string("by value")]() -> Task<std::string> {
            co_await sleep(1s);
            co_return *owned + " " + label;
        });
    runtime.advance(2s);
    EXPECT_EQ(handle.result(), "captured by value");
    EXPECT_TRUE(watch.expired()) << "the captures go with the finished task";
}

TEST_F(TaskTest, SleepEndsEarlyWhenTheTaskIsCancelled) {
    struct Case {
        const char* name;
        std::optional<Duration> cancelAt;  // none: not cancelled
        bool cancelledBefore;
        bool slept;
        Duration endsAt;
    };
    const Case cases[] = {
        {"runs its full time", std::nullopt, false, true, 10s},
        {"cancelled while sleeping", 3s, false, false, 3s},
        {"cancelled before it starts", std::nullopt, true, false, 0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instant begin = runtime.now();
        auto handle = spawnFn([]() -> Task<bool> {
            const bool slept = co_await sleep(10s);
            co_return slept;
        });
        // Cancelling before the runtime takes any step means the sleep starts cancelled and
        // returns false at 0 s.
        if (c.cancelledBefore) handle.cancel();
        if (c.cancelAt) {
            runtime.advance(*c.cancelAt);
            handle.cancel();
        }
        runtime.runUntil([&] { return handle.isFinished(); });
        EXPECT_EQ(handle.result(), c.slept);
        EXPECT_EQ(runtime.now() - begin, c.endsAt);
        EXPECT_EQ(runtime.queuedJobs(), 0u) << "a cancelled sleep leaves no timer behind";
    }
}

TEST_F(TaskTest, TaskContinuesOnItsOwnExecutorAfterEachSuspension) {
    SerialQueue queue("com.vexilo.owner");
    SerialQueue other("com.vexilo.other");
    auto handle = spawnFn(queue, [&]() -> Task<int> {
        int onOwner = queue.isCurrent() ? 1 : 0;
        co_await sleep(1s);
        onOwner += queue.isCurrent() ? 1 : 0;
        // Resumed from a block on another queue; continues on its own queue all the same.
        const int value = co_await withContinuation<int>(
            "other", [&](Continuation<int> c) { other.async([c] { c.resume(7); }); });
        onOwner += queue.isCurrent() && !other.isCurrent() ? 1 : 0;
        // Each of the three checks adds 1, so a task that stayed on its own queue returns 3 × 7 =
        // 21.
        co_return onOwner* value;
    });
    runtime.advance(1s);
    EXPECT_EQ(handle.result(), 21);

    const bool onShared = runtime.runBlocking([]() -> Task<bool> {
        co_await sleep(1ms);
        // runBlocking is given no executor, so after the sleep this task resumes on the shared
        // one.
        co_return globalExecutor().isCurrent();
    });
    EXPECT_TRUE(onShared) << "tasks run on the shared executor by default";
}

TEST_F(TaskTest, ManySynchronousAwaitsInALoopDoNotGrowTheStack) {
    const long total = runtime.runBlocking([]() -> Task<long> {
        long sum = 0;
        // Each immediately(1) completes without suspending; 200,000 iterations expose any stack
        // growth per await.
        for (int i = 0; i < 200'000; ++i) sum += co_await immediately(1);
        co_return sum;
    });
    EXPECT_EQ(total, 200'000);
}

TEST(TaskLifetime, EndOfTheRuntimeReleasesSuspendedTasksAndTheirFrames) {
    std::weak_ptr<int> sleeping;
    std::weak_ptr<int> waiting;
    {
        DeterministicRuntime runtime;
        auto a = std::make_shared<int>(1);
        auto b = std::make_shared<int>(2);
        sleeping = a;
        waiting = b;
        // Neither task can resume: one sleeps an hour and the other awaits a task that sleeps two
        // hours, while the runtime advances only 1 s.
        spawnFn([a = std::move(a)]() -> Task<void> { co_await sleep(1h); });
        auto never = spawnFn([]() -> Task<int> {
            co_await sleep(2h);
            co_return 0;
        });
        spawnFn([b = std::move(b), never]() -> Task<void> { co_await never; });
        runtime.advance(1s);
        EXPECT_FALSE(sleeping.expired());
        EXPECT_FALSE(waiting.expired());
    }
    // Destroying the runtime at the end of the scope is expected to free both suspended frames and
    // the captures they hold.
    EXPECT_TRUE(sleeping.expired());
    EXPECT_TRUE(waiting.expired());
}

// The bridge that discovery uses: one block on a serial queue, skipped for a task that was
// cancelled before the block started.
Task<std::optional<int>> onQueue(SerialQueue queue, std::function<std::optional<int>()> body) {
    // The stop token is read before queueing, so the block can check for cancellation whenever it
    // finally runs.
    auto token = co_await currentToken();
    auto value = co_await withContinuation<std::optional<int>>(
        "onAXQueue(_:)", [&](Continuation<std::optional<int>> continuation) {
            queue.async([continuation, token, body] {
                // A stop requested before the block starts skips body and resumes with nullopt;
                // once body has started, its value is returned even if cancellation arrives
                // meanwhile.
                if (token.stop_requested()) return continuation.resume(std::nullopt);
                continuation.resume(body());
            });
        });
    co_return value;
}

class ContinuationTest : public TaskTest {
  protected:
    SerialQueue axQueue{"com.vexilo.axDiscovery", QoS::userInitiated};
    int bodyRuns = 0;
};

TEST_F(ContinuationTest, BlockRunsOnTheQueueAndTheTaskContinuesOnTheSharedExecutor) {
    bool bodyOnQueue = false;
    auto handle = spawnFn([&]() -> Task<bool> {
        auto value = co_await onQueue(axQueue, [&]() -> std::optional<int> {
            bodyOnQueue = axQueue.isCurrent();
            return 3;
        });
        co_return value == 3 && globalExecutor().isCurrent() && !axQueue.isCurrent();
    });
    runtime.runUntilIdle();
    EXPECT_EQ(handle.result(), true);
    EXPECT_TRUE(bodyOnQueue);
}

TEST_F(ContinuationTest, TaskCancelledBeforeTheBlockStartsGetsAbsentAndTheBodyDoesNotRun) {
    // Holding the queue keeps the block waiting, so the cancel below lands before it can start.
    runtime.hold(axQueue);  // the queue is busy with another discovery
    auto handle = spawnFn([&]() -> Task<std::optional<int>> {
        co_return co_await onQueue(axQueue, [&]() -> std::optional<int> {
            ++bodyRuns;
            return 1;
        });
    });
    runtime.runUntilIdle();
    handle.cancel();
    runtime.release(axQueue);
    runtime.runUntilIdle();
    // result() wraps the task's optional in another optional; the expected value is a present
    // result that holds nullopt.
    EXPECT_EQ(handle.result(), std::optional<std::optional<int>>(std::in_place, std::nullopt));
    EXPECT_EQ(bodyRuns, 0);
}

TEST_F(ContinuationTest, TaskCancelledWhileTheBodyRunsGetsTheBodyValue) {
    JoinHandle<std::optional<int>> handle;
    handle = spawnFn([&]() -> Task<std::optional<int>> {
        co_return co_await onQueue(axQueue, [&]() -> std::optional<int> {
            // This cancel comes after the stop check at the block's start, so 9 is still
            // delivered.
            handle.cancel();
            return 9;
        });
    });
    runtime.runUntilIdle();
    EXPECT_EQ(handle.result(), std::optional<std::optional<int>>(9));
}

TEST_F(ContinuationTest, ResumeInsideTheStartFunctionContinuesAtOnce) {
    const int value = runtime.runBlocking([]() -> Task<int> {
        // Resuming inside the start function itself is allowed, and the await returns 4.
        co_return co_await withContinuation<int>("inline",
                                                 [](Continuation<int> c) { c.resume(4); });
    });
    EXPECT_EQ(value, 4);
}

TEST_F(ContinuationTest, ContinuationDroppedWhileTheRuntimeRunsAbortsWithTheLabel) {
    struct Case {
        const char* name;
        std::function<void(Continuation<void>)> start;
    } cases[] = {
        {"never kept", [](Continuation<void>) {}},
        {"kept by a job that forgets it", [this](Continuation<void> c) { axQueue.async([c] {}); }},
    };
    // In both cases every copy of the continuation is destroyed without a resume, one at once and
    // one after the empty queued job runs; either way the process aborts naming the label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                spawnFn([&c]() -> Task<void> {
                    co_await withContinuation<void>("resetInFlight", c.start);
                });
                runtime.runUntilIdle();
            },
            "continuation 'resetInFlight' was dropped without being resumed");
    }
}

// At the runtime's end the block that holds the continuation is dropped unrun (it would call
// the platform after the test uninstalled its backends), the task is discarded with its frames
// and the code after its await never runs; all of it quietly.
TEST(ContinuationLifetime, EndOfTheRuntimeDiscardsTasksWaitingOnAContinuationQuietly) {
    std::weak_ptr<int> waiting;
    bool bodyRan = false;
    bool continued = false;
    ::testing::internal::CaptureStderr();
    {
        DeterministicRuntime runtime;
        SerialQueue axQueue("com.vexilo.axDiscovery");
        // The held block never runs, so the continuation is still unresumed when the runtime is
        // destroyed.
        runtime.hold(axQueue);  // the block is still queued when the runtime ends
        auto owned = std::make_shared<int>(0);
        waiting = owned;
        spawnFn([owned = std::move(owned), axQueue, &bodyRan, &continued]() -> Task<void> {
            co_await onQueue(axQueue, [&bodyRan]() -> std::optional<int> {
                bodyRan = true;
                return 1;
            });
            continued = true;
        });
        runtime.runUntilIdle();
        EXPECT_FALSE(waiting.expired());
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(waiting.expired());
    EXPECT_FALSE(bodyRan);
    EXPECT_FALSE(continued);
    // Unlike a continuation dropped while the runtime runs, one discarded at the runtime's end
    // must print nothing.
    EXPECT_EQ(said, "");
}

TEST_F(ContinuationTest, SecondResumeAbortsWithTheLabel) {
    EXPECT_DEATH(
        {
            spawnFn([&]() -> Task<std::optional<int>> {
                co_return co_await withContinuation<std::optional<int>>(
                    "onAXQueue(_:)", [&](Continuation<std::optional<int>> c) {
                        axQueue.async([c] {
                            c.resume(1);
                            // The second resume, on the same copy, triggers the abort; the
                            // parentheses in the expected label are escaped because EXPECT_DEATH
                            // matches a regular expression.
                            c.resume(2);
                        });
                    });
            });
            runtime.runUntilIdle();
        },
        "continuation 'onAXQueue\\(_:\\)' was resumed more than once");
}

}  // namespace
}  // namespace platform::runtime
