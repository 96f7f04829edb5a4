/*
 * Checks the discovery concurrency helpers on the fixture runtime's virtual clock. withTimeout
 * answers an operation's value, or nothing at a time limit. boundedMap runs a transform over items
 * with a cap on how many run at once and gathers the present answers in the order they finish.
 * onAXQueue runs a plain body on the shared discovery queue. Durations pass instantly, so each
 * test can assert the exact virtual time that elapsed. Cancellation tests spawn a helper, cancel
 * its handle, then run the runtime until the handle finishes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Spawn.h"
#include "tests/support/RuntimeFixture.h"
#include "vexilo/discovery/DiscoveryConcurrency.h"

namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vexilo::boundedMap;
using vexilo::onAXQueue;
using vexilo::withTimeout;

namespace {

class DiscoveryConcurrencyTest : public testsupport::DeterministicRuntimeFixture {};

// An operation that answers `value` after `delay`, and stops early when cancelled.
rt::Task<std::optional<int>> answerAfter(rt::Duration delay, std::optional<int> value) {
    // The timeout test relies on this wait being cut short: the 30 s case returns at the 10 s
    // limit, not at 30 s.
    co_await rt::sleep(delay);
    co_return value;
}

// An operation that cannot be interrupted: a platform request answering through a completion
// handler after `delay`, whatever happens to the task meanwhile.
rt::Task<std::optional<int>> uninterruptibleAfter(rt::Duration delay, int value) {
    // The continuation goes to a timer on the global executor, and nothing here observes
    // cancellation, so the answer arrives only when the timer fires.
    auto start = [delay, value](rt::Continuation<std::optional<int>> continuation) {
        rt::globalExecutor().asyncAfter(delay,
                                        [continuation, value] { continuation.resume(value); });
    };
    auto answer = co_await rt::withContinuation<std::optional<int>>("request", std::move(start));
    co_return answer;
}

// The 12 s uninterruptible case keeps the caller until its own answer arrives, then answers
// nothing because the 10 s limit passed. A negative or NaN limit acts as zero and returns at once
// with nothing. A limit of 1e300 seconds still lets the 1 s answer through.
TEST_F(DiscoveryConcurrencyTest, TimeoutAnswersWhicheverEndsFirst) {
    struct Case {
        const char* name;
        std::function<rt::Task<std::optional<int>>()> operation;
        double limit;
        std::optional<int> answer;
        rt::Duration returnsAfter;
    } cases[] = {
        {"answer at 2 s", [] { return answerAfter(2s, 7); }, 10.0, 7, 2s},
        {"interruptible still running at the limit", [] { return answerAfter(30s, 7); }, 10.0,
         std::nullopt, 10s},
        {"uninterruptible answer at 12 s", [] { return uninterruptibleAfter(12s, 7); }, 10.0,
         std::nullopt, 12s},
        {"own absent answer before the limit", [] { return answerAfter(1s, std::nullopt); }, 10.0,
         std::nullopt, 1s},
        {"negative limit is zero", [] { return answerAfter(1s, 7); }, -3.0, std::nullopt, 0s},
        {"not-a-number limit is zero", [] { return answerAfter(1s, 7); },
         std::numeric_limits<double>::quiet_NaN(), std::nullopt, 0s},
        {"huge limit", [] { return answerAfter(1s, 7); }, 1e300, 7, 1s},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Virtual time keeps running across cases, so each case measures its elapsed time from its
        // own starting instant.
        const auto before = runtime.now();
        const auto answer =
            runtime.runBlocking([&c]() { return withTimeout(c.limit, c.operation); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(runtime.now() - before, c.returnsAfter);
    }
}

// A transform that records how many children run at once and answers its item after a delay
// that makes later items finish first.
struct InFlight {
    int now = 0;
    int most = 0;
    int calls = 0;
};

// Item i sleeps 10 - i seconds, so higher items finish first. Multiples of 3 answer nothing, and
// boundedMap leaves those out. now rises before the sleep and falls after it, so most ends as the
// peak number running together.
rt::Task<std::optional<int>> slowly(std::shared_ptr<InFlight> flight, int item) {
    ++flight->calls;
    flight->most = std::max(flight->most, ++flight->now);
    co_await rt::sleep(rt::Duration(std::chrono::seconds(10 - item)));
    --flight->now;
    co_return item % 3 == 0 ? std::nullopt : std::optional<int>(item);
}

// Items are 0..n-1. With ten items, 0, 3, 6 and 9 answer nothing, so six results are expected
// while every item is still transformed once. A limit of zero or below runs one at a time. With no
// items, the peak stays 0.
TEST_F(DiscoveryConcurrencyTest, BoundedMapNeverRunsMoreThanItsLimit) {
    struct Case {
        const char* name;
        int items;
        int limit;
        int most;
    } cases[] = {
        {"ten items, four at once", 10, 4, 4},
        {"two items", 2, 4, 2},
        {"one at once", 10, 1, 1},
        {"zero limit runs one", 5, 0, 1},
        {"negative limit runs one", 5, -1, 1},
        {"no items", 0, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto flight = std::make_shared<InFlight>();
        std::vector<int> items(static_cast<std::size_t>(c.items));
        for (int i = 0; i < c.items; ++i) items[static_cast<std::size_t>(i)] = i;
        const auto results = runtime.runBlocking([flight, items, limit = c.limit]() {
            return boundedMap(items, limit, [flight](int item) { return slowly(flight, item); });
        });
        EXPECT_EQ(flight->most, c.most);
        EXPECT_EQ(flight->calls, c.items);
        const auto present = static_cast<std::size_t>(
            std::count_if(items.begin(), items.end(), [](int i) { return i % 3 != 0; }));
        EXPECT_EQ(results.size(), present);
    }
}

TEST_F(DiscoveryConcurrencyTest, BoundedMapKeepsTheOrderOfCompletion) {
    auto flight = std::make_shared<InFlight>();
    // With four at once, item 3 (7 s) ends before 0..2; each later item replaces a finished one.
    const auto results = runtime.runBlocking([flight]() {
        // Items 1, 2, 4 and 5 sleep 9, 8, 6 and 5 s and none is a multiple of 3, so all four run
        // together and finish as 5, 4, 2, 1.
        return boundedMap(std::vector<int>{1, 2, 4, 5}, 4,
                          [flight](int item) { return slowly(flight, item); });
    });
    EXPECT_EQ(results, (std::vector<int>{5, 4, 2, 1}));
}

TEST_F(DiscoveryConcurrencyTest, BoundedMapOfACancelledTaskRunsNoTransform) {
    auto flight = std::make_shared<InFlight>();
    auto handle = rt::spawnFn([flight]() {
        return boundedMap(std::vector<int>{1, 2, 4}, 4,
                          [flight](int item) { return slowly(flight, item); });
    });
    // The cancel comes before the runtime runs anything, so the map starts already cancelled: it
    // answers an empty vector and never calls the transform.
    handle.cancel();
    runtime.runUntil([&] { return handle.isFinished(); });
    ASSERT_TRUE(handle.isFinished());
    EXPECT_TRUE(handle.result()->empty());
    EXPECT_EQ(flight->calls, 0);
}

TEST_F(DiscoveryConcurrencyTest, BoundedMapCancelledMidRunKeepsWhatItGathered) {
    auto flight = std::make_shared<InFlight>();
    // Items 8 and 7 finish at 2 s and 3 s; the task is cancelled at 3.5 s, so the value that
    // arrives next (item 5 at 5 s, cut short) is dropped and the rest are cancelled.
    auto handle = rt::spawnFn([flight]() {
        // With a limit of 3, items 8, 7 and 5 start at 0 s. When 8 ends at 2 s, item 4 starts;
        // when 7 ends at 3 s, item 2 starts. At 3.5 s, items 5, 4 and 2 are still running.
        return boundedMap(std::vector<int>{8, 7, 5, 4, 2, 1}, 3,
                          [flight](int item) { return slowly(flight, item); });
    });
    runtime.advance(3500ms);
    handle.cancel();
    runtime.runUntil([&] { return handle.isFinished(); });
    ASSERT_TRUE(handle.isFinished());
    EXPECT_EQ(*handle.result(), (std::vector<int>{8, 7}));
    EXPECT_EQ(flight->now, 0) << "every child ended before the map answered";
    EXPECT_EQ(elapsed(), 3500ms) << "cancelled children end at once";
}

TEST_F(DiscoveryConcurrencyTest, OnAXQueueRunsTheBodyOnTheDiscoveryQueue) {
    bool onQueue = false;
    const auto value = runtime.runBlocking([&onQueue]() {
        return onAXQueue([&onQueue]() -> std::optional<int> {
            onQueue = vexilo::discoveryQueue().isCurrent();
            return 42;
        });
    });
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(vexilo::discoveryQueue().label(), "com.vexilo.axDiscovery");
    EXPECT_EQ(vexilo::discoveryQueue().qos(), rt::QoS::userInitiated);
}

// Holding the queue keeps the body from starting while runUntilIdle brings the task to its wait.
// Cancelling before the release shows the body is skipped and nothing is answered.
TEST_F(DiscoveryConcurrencyTest, OnAXQueueSkipsTheBodyOfATaskCancelledBeforeItStarts) {
    runtime.hold(vexilo::discoveryQueue());
    int runs = 0;
    auto handle = rt::spawnFn([&runs]() {
        return onAXQueue([&runs]() -> std::optional<int> {
            ++runs;
            return 1;
        });
    });
    runtime.runUntilIdle();
    handle.cancel();
    runtime.release(vexilo::discoveryQueue());
    runtime.runUntil([&] { return handle.isFinished(); });
    ASSERT_TRUE(handle.isFinished());
    EXPECT_EQ(*handle.result(), std::nullopt);
    EXPECT_EQ(runs, 0);
}

TEST_F(DiscoveryConcurrencyTest, OnAXQueueKeepsTheValueOfABodyCancelledWhileRunning) {
    std::optional<rt::JoinHandle<std::optional<int>>> self;
    auto handle = rt::spawnFn([&self]() {
        return onAXQueue([&self]() -> std::optional<int> {
            self->cancel();
            return 5;
        });
    });
    // self is assigned before the runtime runs, so the body can cancel its own task. The body's 5
    // is still answered.
    self = handle;
    runtime.runUntil([&] { return handle.isFinished(); });
    EXPECT_EQ(*handle.result(), 5);
}

// The second body finishes 2 s after the fixture's start, not 1 s, so it began only once the first
// had ended.
TEST_F(DiscoveryConcurrencyTest, DiscoveryBlocksNeverOverlap) {
    // Two discoveries whose blocks each cost 1 s of blocking work share the one queue: the
    // second waits behind the first.
    std::vector<std::pair<int, rt::Instant>> finished;
    auto a = rt::spawnFn([&finished, this]() {
        return onAXQueue([&finished, this]() -> std::optional<int> {
            rt::blockFor(1s);
            finished.emplace_back(1, runtime.now());
            return 1;
        });
    });
    auto b = rt::spawnFn([&finished, this]() {
        return onAXQueue([&finished, this]() -> std::optional<int> {
            rt::blockFor(1s);
            finished.emplace_back(2, runtime.now());
            return 2;
        });
    });
    runtime.runUntil([&] { return a.isFinished() && b.isFinished(); });
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].second - start, 1s);
    EXPECT_EQ(finished[1].second - start, 2s);
}

}  // namespace
