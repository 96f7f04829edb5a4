// Real threads: the races of the runtime itself, run under ThreadSanitizer too. Every wait has a
// bound and waits for an event; none sleeps for a fixed time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/Continuation.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Once.h"
#include "platform/runtime/Sleep.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Subject.h"
#include "platform/runtime/TaskGroup.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "platform/runtime/Timer.h"
#include "tests/support/Countdown.h"
#include "tests/support/RuntimeFixture.h"

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

// Long enough for two busy cores under ThreadSanitizer (a test with 200 threads took 13 s at a
// load of 25): the bound catches a hang, it does not time the machine.
constexpr auto bound = std::chrono::seconds(120);

using testsupport::Countdown;

// One bound for a series of waits, so that a fault fails the test once instead of per wait.
class Deadline {
  public:
    Duration left() const {
        return std::max<Duration>(Duration::zero(), end_ - std::chrono::steady_clock::now());
    }

  private:
    std::chrono::steady_clock::time_point end_ = std::chrono::steady_clock::now() + bound;
};

// Joins every thread at the end of a test, also when an assertion returned early.
class Threads {
  public:
    ~Threads() {
        for (auto& thread : threads_) thread.join();
    }
    template <class F>
    void start(F body) {
        std::lock_guard lock(mutex_);
        threads_.emplace_back(std::move(body));
    }

  private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;  // guarded by mutex_ until the destructor
};

class ThreadedRuntimeTest : public testsupport::ThreadedRuntimeFixture {};

TEST_F(ThreadedRuntimeTest, EveryPostFromManyThreadsRunsOnceInOrderAndWithoutOverlap) {
    constexpr int senders = 8;
    constexpr int perSender = 2000;
    SerialQueue queue("com.vexilo.stress");
    Countdown finished(2L * senders * perSender);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<int> lastSeen(senders, -1);  // touched only on the serial queue
    std::atomic<int> outOfOrder{0};
    std::atomic<int> sharedRuns{0};
    {
        Threads threads;
        for (int s = 0; s < senders; ++s) {
            threads.start([&, s] {
                for (int i = 0; i < perSender; ++i) {
                    queue.async([&, s, i] {
                        if (inside.fetch_add(1) != 0) ++overlaps;
                        if (lastSeen[s] != i - 1) ++outOfOrder;
                        lastSeen[s] = i;
                        inside.fetch_sub(1);
                        finished.countDown();
                    });
                    globalExecutor().async([&] {
                        ++sharedRuns;
                        finished.countDown();
                    });
                }
            });
        }
    }
    ASSERT_TRUE(finished.waitFor(bound)) << "a job was lost";
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(sharedRuns.load(), senders * perSender);
}

TEST_F(ThreadedRuntimeTest, DelayedJobsFromManyThreadsAllRunAndKeepDeadlineOrderOnAQueue) {
    SerialQueue queue("com.vexilo.timers");
    constexpr int count = 40;
    Countdown finished(count + 8 * 200);
    std::vector<int> order;  // touched only on the serial queue
    // Deadlines from one instant, and the queue busy until all are posted: the order asked for
    // does not depend on how fast this loop runs, nor on which deadlines passed meanwhile.
    const Instant base = now();
    Countdown posted(1);
    queue.async([&posted] { posted.waitFor(bound); });
    for (int i = 0; i < count; ++i) {
        // Scheduled latest-first: the queue must still run them earliest-first.
        queue.asyncAt(base + std::chrono::milliseconds(2 * (count - i)), [&, i] {
            order.push_back(count - i);
            finished.countDown();
        });
    }
    posted.countDown();
    {
        Threads threads;
        for (int t = 0; t < 8; ++t) {
            threads.start([&, t] {
                for (int i = 0; i < 200; ++i) {
                    globalExecutor().asyncAfter(std::chrono::microseconds((t * 37 + i * 11) % 3000),
                                                [&] { finished.countDown(); });
                }
            });
        }
    }
    ASSERT_TRUE(finished.waitFor(bound));
    ASSERT_EQ(order.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(order[i], i + 1);
}

// Returns once the continuous clock has passed `instant`: a wait for an event, the clock's.
void waitUntilPast(Instant instant) {
    while (now() <= instant) std::this_thread::yield();
}

// A job whose deadline has passed when it is posted runs in its deadline's place, before an
// async job posted before it; a job with an earlier deadline still waiting for the timer runs
// before both.
TEST_F(ThreadedRuntimeTest, ALaterDeadlineAlreadyPassedNeverOvertakesAnEarlierOneOnAQueue) {
    struct Case {
        const char* name;
        Executor queue;
    } cases[] = {
        {"serial queue", SerialQueue("com.vexilo.order")},
        {"main queue", mainQueue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int rounds = 100;
        std::vector<std::vector<int>> orders(rounds);  // touched only on the queue
        Countdown finished(rounds);
        for (int round = 0; round < rounds; ++round) {
            auto& order = orders[round];
            // The queue is busy until the round is posted, so the order does not depend on how
            // fast this thread posts.
            auto posted = std::make_shared<Countdown>(1);
            c.queue.async([posted] { posted->waitFor(bound); });
            const Instant base = now();
            c.queue.asyncAt(base + 200us, [&order] { order.push_back(1); });
            waitUntilPast(base + 201us);
            c.queue.async([&order] { order.push_back(3); });
            c.queue.asyncAt(base + 201us, [&order] { order.push_back(2); });  // passed already
            c.queue.async([&order, &finished] {
                order.push_back(4);
                finished.countDown();
            });
            posted->countDown();
        }
        ASSERT_TRUE(finished.waitFor(bound));
        int wrong = 0;
        for (const auto& order : orders) wrong += order != std::vector<int>{1, 2, 3, 4};
        EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds ran out of deadline order";
    }
}

TEST_F(ThreadedRuntimeTest, DelayedJobsRunAfterTheLastHandleToTheirQueueIsGone) {
    Countdown ran(2);
    {
        SerialQueue queue("com.vexilo.shortLived");
        queue.asyncAfter(1ms, [&ran] { ran.countDown(); });
        queue.asyncAfter(1h, [] {}).cancel();
    }
    SerialQueue("com.vexilo.temporary").asyncAfter(2ms, [&ran] { ran.countDown(); });
    EXPECT_TRUE(ran.waitFor(bound));
}

// `threads` outlives the task: the test joins them at its end.
Task<int> resumedByAForeignThread(SerialQueue owner, int value, Threads* threads) {
    const int got = co_await withContinuation<int>(
        "foreign", [&](Continuation<int> c) { threads->start([c, value] { c.resume(value); }); });
    co_return owner.isCurrent() ? got : -1;
}

TEST_F(ThreadedRuntimeTest, ContinuationResumedFromAForeignThreadContinuesOnTheTaskExecutor) {
    Threads threads;
    SerialQueue owner("com.vexilo.owner");
    std::vector<JoinHandle<int>> handles;
    for (int i = 0; i < 200; ++i) {
        handles.push_back(spawn(owner, resumedByAForeignThread(owner, i, &threads)));
    }
    const Deadline deadline;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handles[i].waitFor(deadline.left()), i);
    }
}

TEST_F(ThreadedRuntimeTest, CancelFromAnotherThreadEndsSleepsAndGroupChildrenAtOnce) {
    std::vector<JoinHandle<int>> handles;
    Countdown sleeping(50 * 4);
    Countdown ended(50);
    for (int i = 0; i < 50; ++i) {
        handles.push_back(spawnFn([&sleeping, &ended]() -> Task<int> {
            auto total = co_await withTaskGroup<int>([&](TaskGroup<int>& group) -> Task<int> {
                for (int c = 0; c < 4; ++c) {
                    group.addChildFn([&sleeping]() -> Task<int> {
                        sleeping.countDown();
                        const bool slept = co_await sleep(1h);
                        co_return slept ? 1 : 0;
                    });
                }
                int total = 0;
                for (;;) {
                    auto value = co_await group.next();
                    if (!value) break;
                    total += *value;
                }
                co_return total;
            });
            ended.countDown();
            co_return total;
        }));
    }
    ASSERT_TRUE(sleeping.waitFor(bound));  // cancel tasks that sleep, not ones that are starting
    {
        Threads threads;
        threads.start([&] {
            for (auto& handle : handles) handle.cancel();
        });
    }
    ASSERT_TRUE(ended.waitFor(bound)) << "a cancelled sleep did not end";
    const Deadline deadline;
    for (auto& handle : handles) EXPECT_EQ(handle.waitFor(deadline.left()), 0);
}

TEST_F(ThreadedRuntimeTest, GroupChildrenRunOnTheSharedExecutorAndAllValuesArrive) {
    auto handle = spawnFn([]() -> Task<long> {
        co_return co_await withTaskGroup<long>([](TaskGroup<long>& group) -> Task<long> {
            for (long i = 1; i <= 200; ++i) {
                group.addChildFn([i]() -> Task<long> {
                    co_await sleep(std::chrono::microseconds(i % 7));
                    co_return globalExecutor().isCurrent() ? i : -100000;
                });
            }
            long sum = 0;
            for (;;) {
                auto value = co_await group.next();
                if (!value) break;
                sum += *value;
            }
            co_return sum;
        });
    });
    EXPECT_EQ(handle.waitFor(bound), 200L * 201 / 2);
}

TEST_F(ThreadedRuntimeTest, TimerInvalidatedFromItsOwnQueueNeverFiresAgain) {
    SerialQueue queue("com.vexilo.timer");
    std::atomic<int> fires{0};
    std::optional<Timer> timer;  // used only on the queue once started
    Countdown checked(1);
    int firesAtCheck = -1;
    queue.async([&] {
        timer = Timer::every(queue, 1ms, [&] {
            if (++fires == 3) {
                timer->invalidate();
                // Several more periods later, on the same queue: nothing may have fired since.
                queue.asyncAfter(20ms, [&] {
                    firesAtCheck = fires.load();
                    checked.countDown();
                });
            }
        });
    });
    ASSERT_TRUE(checked.waitFor(bound));
    EXPECT_EQ(firesAtCheck, 3);
    Countdown dropped(1);
    queue.async([&] {
        timer.reset();
        dropped.countDown();
    });
    ASSERT_TRUE(dropped.waitFor(bound));
}

TEST_F(ThreadedRuntimeTest, ItemsCancelledFromTheirOwnQueueNeverRunThoughAlreadyQueued) {
    SerialQueue queue("com.vexilo.cancel");
    Countdown release(1);
    Countdown done(1);
    std::optional<Timer> timer;
    WorkItem item;
    std::atomic<bool> itemRan{false};
    std::atomic<bool> timerFired{false};
    queue.async([&] { release.waitFor(bound); });  // the queue is busy while the rest is queued
    queue.async([&] {
        item.cancel();
        timer->invalidate();
    });
    // Due at once: both jobs sit in the queue behind the cancelling job.
    item = queue.asyncAfter(0ns, [&] { itemRan = true; });
    timer = Timer::after(queue, 0ns, [&] { timerFired = true; });
    queue.async([&] { done.countDown(); });
    release.countDown();
    ASSERT_TRUE(done.waitFor(bound));
    EXPECT_FALSE(itemRan.load());
    EXPECT_FALSE(timerFired.load());
}

TEST_F(ThreadedRuntimeTest, SubjectSurvivesConcurrentSendsAndSubscriptionChurn) {
    Subject<int> subject;
    constexpr int senders = 4;
    constexpr int perSender = 2000;
    std::atomic<int> received{0};
    // Per sender: how many of its values the steady subscriber has seen, and the last one. A
    // sender's values reach it on the sender's thread, so each slot has one writer.
    std::array<std::atomic<int>, senders> delivered{};
    std::array<std::atomic<int>, senders> last{};
    for (auto& value : last) value = -1;
    std::atomic<int> outOfOrder{0};
    std::atomic<int> undelivered{0};
    auto counter = subject.subscribe([&](int v) {
        const int sender = v / perSender;
        if (last[sender].exchange(v % perSender) >= v % perSender) ++outOfOrder;
        ++delivered[sender];
        ++received;
    });
    std::atomic<bool> sending{true};
    {
        Threads churn;
        for (int c = 0; c < 2; ++c) {
            churn.start([&] {
                while (sending.load()) {
                    // One that cancels itself while being notified, one cancelled from outside.
                    struct Holder {
                        std::mutex mutex;
                        Subscription subscription;  // guarded by mutex
                    };
                    auto self = std::make_shared<Holder>();
                    {
                        std::lock_guard lock(self->mutex);
                        self->subscription = subject.subscribe([weak = std::weak_ptr(self)](int) {
                            auto holder = weak.lock();
                            if (!holder) return;
                            std::lock_guard lock(holder->mutex);
                            holder->subscription.cancel();
                        });
                    }
                    auto other = subject.subscribe([](int) {});
                    other.cancel();
                    self.reset();
                }
            });
        }
        {
            Threads send;
            for (int s = 0; s < senders; ++s) {
                send.start([&, s] {
                    for (int i = 0; i < perSender; ++i) {
                        subject.send(s * perSender + i);
                        if (delivered[s].load() != i + 1) ++undelivered;
                    }
                });
            }
        }
        sending.store(false);
    }
    EXPECT_EQ(received.load(), senders * perSender) << "every send reaches a steady subscriber";
    EXPECT_EQ(undelivered.load(), 0) << "a send returned before its value was delivered";
    EXPECT_EQ(outOfOrder.load(), 0) << "one sender's values arrive in the order sent";
}

// A send that meets another thread's delivery still delivers on its own thread before it
// returns, while the other delivery is held up inside a receiver.
TEST_F(ThreadedRuntimeTest, SendDuringAnotherThreadsDeliveryDeliversBeforeItReturns) {
    Subject<int> subject;
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> got;  // guarded by mutex
    Countdown firstInside(1);
    Countdown secondSent(1);
    auto subscription = subject.subscribe([&](int v) {
        {
            std::lock_guard lock(mutex);
            got.emplace_back(v, std::this_thread::get_id());
        }
        if (v == 1) {
            firstInside.countDown();
            secondSent.waitFor(bound);  // bounded: a fault fails the test below rather than hanging
        }
    });
    Threads threads;
    threads.start([&] { subject.send(1); });
    ASSERT_TRUE(firstInside.waitFor(bound));
    subject.send(2);
    std::vector<std::pair<int, std::thread::id>> atReturn;
    {
        std::lock_guard lock(mutex);
        atReturn = got;
    }
    secondSent.countDown();
    ASSERT_EQ(atReturn.size(), 2u) << "send(2) returned before its value was delivered";
    EXPECT_EQ(atReturn[1].first, 2);
    EXPECT_EQ(atReturn[1].second, std::this_thread::get_id()) << "delivered on another thread";
}

TEST_F(ThreadedRuntimeTest, OnceRunsASingleSuccessfulAttemptAcrossThreads) {
    Once once;
    std::atomic<int> attempts{0};
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    {
        Threads threads;
        for (int t = 0; t < 8; ++t) {
            threads.start([&] {
                const bool ok = once.call([&] { return ++attempts > 1; });  // first attempt fails
                ++(ok ? successes : failures);
            });
        }
    }
    EXPECT_EQ(attempts.load(), 2);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_EQ(successes.load(), 7);
}

TEST_F(ThreadedRuntimeTest, MainQueueJobsRunOnTheMainThreadOnly) {
    Countdown finished(2);
    std::atomic<bool> mainOnMain{false};
    std::atomic<bool> sharedOnMain{true};
    mainQueue().async([&] {
        mainOnMain = isMainThread() && mainQueue().isCurrent();
        finished.countDown();
    });
    globalExecutor().async([&] {
        sharedOnMain = isMainThread();
        finished.countDown();
    });
    ASSERT_TRUE(finished.waitFor(bound));
    EXPECT_TRUE(mainOnMain.load());
    EXPECT_FALSE(sharedOnMain.load());
    EXPECT_FALSE(isMainThread()) << "the creating thread is not the main queue's";
}

TEST(ThreadedRuntimeShutdown, ShutdownDropsQueuedWorkAndReleasesWaitingTasks) {
    std::weak_ptr<int> sleeping;
    std::weak_ptr<int> delayed;
    std::weak_ptr<int> waiting;
    std::atomic<bool> delayedRan{false};
    {
        Countdown started(1);
        ThreadedRuntime runtime;
        auto a = std::make_shared<int>(1);
        auto b = std::make_shared<int>(2);
        auto c = std::make_shared<int>(3);
        sleeping = a;
        delayed = b;
        waiting = c;
        spawnFn([a = std::move(a), &started]() -> Task<void> {
            started.countDown();
            co_await sleep(1h);
        });
        SerialQueue queue("com.vexilo.late");
        queue.asyncAfter(1h, [b = std::move(b), &delayedRan] { delayedRan = true; });
        spawnFn([c = std::move(c)]() -> Task<void> {
            co_await withContinuation<void>("never", [](Continuation<void> k) {
                // Kept by a job an hour away: still pending when the runtime ends.
                SerialQueue("com.vexilo.keeper").asyncAfter(1h, [k] { k.resume(); });
            });
        });
        ASSERT_TRUE(started.waitFor(bound));
    }
    EXPECT_TRUE(sleeping.expired());
    EXPECT_TRUE(delayed.expired());
    EXPECT_TRUE(waiting.expired());
    EXPECT_FALSE(delayedRan.load());
}

}  // namespace
}  // namespace platform::runtime
