/*
 * Tests a DeterministicRuntime that runs posted jobs only when the test drives it with
 * runUntilIdle, advance or runUntil. Its virtual clock moves only through advance, runUntil's
 * limit or blockFor inside a job. Timers with equal deadlines run in the order they were
 * scheduled, whatever their queue. A seed decides how queues interleave, while each serial queue
 * keeps its own order. Only one runtime may exist at a time, and posting from an unknown thread
 * aborts.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Executor.h"
#include "tests/support/RuntimeFixture.h"

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

class DeterministicRuntimeTest : public testsupport::DeterministicRuntimeFixture {
  protected:
    std::vector<std::string> log;
};

TEST_F(DeterministicRuntimeTest, SerialQueueRunsJobsInSubmissionOrder) {
    SerialQueue queue("com.vexilo.test");
    for (int i = 0; i < 5; ++i) queue.async([this, i] { log.push_back(std::to_string(i)); });
    EXPECT_TRUE(log.empty()) << "nothing runs before the scheduler is driven";
    // runUntilIdle returns how many jobs it ran, 5 here, and does not move time.
    EXPECT_EQ(runtime.runUntilIdle(), 5u);
    EXPECT_EQ(log, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(elapsed(), 0s);
}

TEST_F(DeterministicRuntimeTest, EqualDeadlinesFireInSchedulingOrderAcrossQueues) {
    SerialQueue a("a");
    SerialQueue b("b");
    b.asyncAfter(2s, [this] { log.push_back("b-2s"); });
    a.asyncAfter(1s, [this] { log.push_back("a-1s"); });
    a.asyncAfter(2s, [this] { log.push_back("a-2s"); });
    mainQueue().asyncAfter(2s, [this] { log.push_back("main-2s"); });
    globalExecutor().asyncAfter(1s, [this] { log.push_back("global-1s"); });
    runtime.advance(2s);
    // At 1s, a-1s runs before global-1s because it was scheduled first; at 2s, the three jobs
    // follow their scheduling order, not their queues.
    EXPECT_EQ(log, (std::vector<std::string>{"a-1s", "global-1s", "b-2s", "a-2s", "main-2s"}));
}

TEST_F(DeterministicRuntimeTest, RunUntilIdleKeepsTimeAndAdvanceJumpsFromDeadlineToDeadline) {
    std::vector<Duration> firedAt;
    globalExecutor().asyncAfter(3s, [&] { firedAt.push_back(elapsed()); });
    globalExecutor().asyncAfter(1s, [&] {
        firedAt.push_back(elapsed());
        globalExecutor().asyncAfter(500ms, [&] { firedAt.push_back(elapsed()); });
    });
    runtime.runUntilIdle();
    EXPECT_TRUE(firedAt.empty());
    runtime.advance(2s);
    // The 1s job schedules another at 1s + 500ms, which lies inside the 2s target, so the same
    // advance runs it; the 3s job waits.
    EXPECT_EQ(firedAt, (std::vector<Duration>{1s, 1500ms}));
    EXPECT_EQ(elapsed(), 2s) << "advance ends exactly at its target";
    runtime.advance(1s);
    EXPECT_EQ(firedAt, (std::vector<Duration>{1s, 1500ms, 3s}));
}

TEST_F(DeterministicRuntimeTest, BlockingJobAdvancesTimeAndDueTimersRunAfterItInDeadlineOrder) {
    SerialQueue axQueue("ax");
    mainQueue().asyncAfter(3s, [&] { log.push_back("main-3s@" + std::to_string(elapsed() / 1s)); });
    globalExecutor().asyncAfter(
        1s, [&] { log.push_back("global-1s@" + std::to_string(elapsed() / 1s)); });
    axQueue.async([&] {
        log.push_back("call");
        blockFor(6s);  // an application that answers only after its messaging time-out
        log.push_back("answer@" + std::to_string(elapsed() / 1s));
        axQueue.async([&] { log.push_back("after@" + std::to_string(elapsed() / 1s)); });
    });
    // blockFor moves time to 6s while the job still runs, so the timers due at 1s and 3s run only
    // after it returns, in deadline order. The follow-up posted at 6s runs last.
    runtime.runUntilIdle();
    EXPECT_EQ(
        log, (std::vector<std::string>{"call", "answer@6", "global-1s@6", "main-3s@6", "after@6"}));
    EXPECT_EQ(elapsed(), 6s);
}

// A job posted with a deadline that has passed meanwhile still runs in its deadline's place,
// before an async job posted after that deadline.
TEST_F(DeterministicRuntimeTest, ADelayedJobPostedLateKeepsItsDeadlinesPlace) {
    SerialQueue queue("late");
    queue.async([&] {
        const Instant start = now();
        blockFor(2s);
        queue.async([&] { log.push_back("async@2"); });
        blockFor(2s);
        queue.asyncAt(start + 1s, [&] { log.push_back("at1"); });
        queue.asyncAt(start + 3s, [&] { log.push_back("at3"); });
        queue.asyncAt(start + 5s, [&] { log.push_back("at5"); });
    });
    runtime.advance(10s);
    // at1 was posted at 4s, yet its 1s deadline puts it ahead of the async job posted at 2s; at3
    // and at5 follow by deadline.
    EXPECT_EQ(log, (std::vector<std::string>{"at1", "async@2", "at3", "at5"}));
}

TEST_F(DeterministicRuntimeTest, HeldQueueRunsNothingUntilReleased) {
    SerialQueue stuck("stuck");
    stuck.async([this] { log.push_back("stuck"); });
    stuck.asyncAfter(1s, [this] { log.push_back("stuck-1s"); });
    mainQueue().asyncAfter(2s, [this] { log.push_back("main-2s"); });
    runtime.hold(stuck);
    runtime.advance(5s);
    EXPECT_EQ(log, (std::vector<std::string>{"main-2s"}));
    EXPECT_EQ(runtime.queuedJobs(), 2u);
    runtime.release(stuck);
    runtime.runUntilIdle();
    // Time stands at 5s by now, so the 1s timer is already due and runs after the plain job.
    EXPECT_EQ(log, (std::vector<std::string>{"main-2s", "stuck", "stuck-1s"}));
}

TEST_F(DeterministicRuntimeTest, MainJobObserverHearsEachMainJobWithItsThreadCpuTime) {
    const auto threadCpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    std::vector<std::chrono::nanoseconds> heard;
    // The observer is called after each main-queue job with the CPU time that job used on its
    // thread.
    runtime.observeMainJobs([&](std::chrono::nanoseconds cpu) { heard.push_back(cpu); });
    mainQueue().async([&] {
        const auto start = threadCpu();
        while (threadCpu() - start < 5ms) {
        }
    });
    // blockFor moves only virtual time, so this job's CPU time stays far below 1s.
    mainQueue().async([] { blockFor(2s); });  // virtual time, not CPU
    globalExecutor().async([this] { log.push_back("global"); });
    SerialQueue("other").async([this] { log.push_back("other"); });
    runtime.runUntilIdle();
    ASSERT_EQ(heard.size(), 2u) << "main jobs only";
    EXPECT_GE(heard[0], 5ms);
    EXPECT_LT(heard[1], 1s);
    runtime.observeMainJobs(nullptr);
    mainQueue().async([] {});
    runtime.runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(DeterministicRuntimeTest, CancelledWorkItemDoesNotRunAndLeavesTheQueue) {
    WorkItem item = mainQueue().asyncAfter(1s, [this] { log.push_back("cancelled"); });
    mainQueue().asyncAfter(1s, [this] { log.push_back("kept"); });
    item.cancel();
    EXPECT_TRUE(item.isCancelled());
    // Cancelling takes the job off the queue, so only the kept timer is counted.
    EXPECT_EQ(runtime.queuedJobs(), 1u);
    runtime.advance(2s);
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
}

TEST_F(DeterministicRuntimeTest, RunUntilStopsWhenTheConditionHoldsAndReportsTheLimit) {
    bool done = false;
    globalExecutor().asyncAfter(2s, [&] { done = true; });
    globalExecutor().asyncAfter(5s, [this] { log.push_back("late"); });
    // With no limit, runUntil advances to the 2s timer, stops once done holds and leaves the 5s
    // timer queued.
    EXPECT_TRUE(runtime.runUntil([&] { return done; }));
    EXPECT_EQ(elapsed(), 2s);
    // With a 1s limit and a condition that never holds, it returns false after moving time 1s
    // further.
    EXPECT_FALSE(runtime.runUntil([] { return false; }, 1s));
    EXPECT_EQ(elapsed(), 3s) << "time stands at the limit";
    EXPECT_TRUE(log.empty());
}

TEST(DeterministicRuntimeQueues, QueueMadeUnderAnEarlierRuntimeAttachesToTheCurrentOne) {
    std::vector<std::string> log;
    std::optional<SerialQueue> processWide;  // made once, as a process-wide queue is
    {
        DeterministicRuntime earlier;
        processWide.emplace("com.vexilo.axDiscovery", QoS::userInitiated);
        processWide->async([&] { log.push_back("earlier"); });
        processWide->async([&] { log.push_back("dropped with its runtime"); });
        // Held, neither job runs, and no driving follows the release, so both jobs end with the
        // earlier runtime and never reach the log.
        earlier.hold(*processWide);
        earlier.runUntilIdle();
        earlier.release(*processWide);
        log.push_back("end of earlier");
    }
    DeterministicRuntime current;
    // The same queue object now posts to the current runtime and keeps its label and QoS.
    processWide->async([&] { log.push_back("current"); });
    current.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"end of earlier", "current"}));
    EXPECT_EQ(processWide->label(), "com.vexilo.axDiscovery");
    EXPECT_EQ(processWide->qos(), QoS::userInitiated);
}

TEST_F(DeterministicRuntimeTest, MainThreadIsTheDriverAndTheMainQueue) {
    SerialQueue queue("q");
    bool onMainInQueue = true;
    bool onMainInMain = false;
    bool queueIsCurrent = false;
    queue.async([&] {
        // A serial queue's job runs off the main thread yet sees its queue as current; the test
        // thread, which drives the runtime, is the main thread.
        onMainInQueue = isMainThread();
        queueIsCurrent = queue.isCurrent();
    });
    mainQueue().async([&] { onMainInMain = mainQueue().isCurrent(); });
    EXPECT_TRUE(isMainThread());
    runtime.runUntilIdle();
    EXPECT_FALSE(onMainInQueue);
    EXPECT_TRUE(queueIsCurrent);
    EXPECT_TRUE(onMainInMain);
}

// The order in which a seeded scheduler ran jobs on three serial queues and the shared executor.
std::vector<std::string> seededOrder(std::uint64_t seed) {
    DeterministicRuntime::Options options;
    options.seed = seed;
    DeterministicRuntime runtime(options);
    std::vector<std::string> order;
    SerialQueue a("a");
    SerialQueue b("b");
    SerialQueue c("c");
    // Six rounds of one job on each of the three queues plus one on the shared executor give 24
    // entries.
    for (int i = 0; i < 6; ++i) {
        for (auto* queue : {&a, &b, &c}) {
            queue->async(
                [&order, entry = queue->label() + std::to_string(i)] { order.push_back(entry); });
        }
        globalExecutor().async([&order, entry = std::string("g").append(std::to_string(i))] {
            order.push_back(entry);
        });
    }
    runtime.runUntilIdle();
    return order;
}

TEST(DeterministicRuntimeSeed, SameSeedGivesSameOrderAndSerialQueuesKeepTheirOrder) {
    const auto first = seededOrder(7);
    EXPECT_EQ(first, seededOrder(7));
    EXPECT_EQ(first.size(), 24u);
    bool anyOtherOrder = false;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) anyOtherOrder |= seededOrder(seed) != first;
    EXPECT_TRUE(anyOtherOrder) << "the seed changes how queues interleave";
    for (const char* label : {"a", "b", "c"}) {
        std::vector<std::string> ofQueue;
        for (const auto& entry : first) {
            // Entries are picked by their queue's label; the executor's entries start with g and
            // are never picked.
            if (entry.starts_with(label)) ofQueue.push_back(entry);
        }
        SCOPED_TRACE(label);
        ASSERT_EQ(ofQueue.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ofQueue[i], label + std::to_string(i));
    }
}

TEST(DeterministicRuntimeDeathTest, PostFromAForeignThreadAborts) {
    EXPECT_DEATH(
        {
            DeterministicRuntime runtime;
            SerialQueue queue("com.vexilo.hidden");
            std::thread([&] { queue.async([] {}); }).join();
        },
        "posted to queue 'com.vexilo.hidden' from a thread");
}

TEST(DeterministicRuntimeDeathTest, SecondRuntimeAtTheSameTimeAborts) {
    EXPECT_DEATH(
        {
            DeterministicRuntime first;
            DeterministicRuntime second;
        },
        "already installed");
}

}  // namespace
}  // namespace platform::runtime
