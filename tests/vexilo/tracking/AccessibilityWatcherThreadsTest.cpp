// Watchers started, re-registered, stopped and destroyed on executor threads while the
// simulated desktop streams notifications that the main thread calls out: no callout reaches a
// destroyed watcher (the context is a weak handle), and concurrent re-creations never leave an
// extra observer registered. Run under AddressSanitizer and ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/World.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/tracking/AccessibilityWatcher.h"
#include "vexilo/tracking/AccessibilityWatcherManager.h"

namespace {

namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGPoint;
using platform::cg::CGWindowID;
using vexilo::AccessibilityWatcher;
using vexilo::AccessibilityWatcherManager;

// Three processes, each launched with one window, so the operations below keep meeting on the same
// few pids.
constexpr int kProcesses = 3;
constexpr int kRounds = 200;

class AccessibilityWatcherThreadsTest : public testsupport::ThreadedDesktopFixture {
  protected:
    AccessibilityWatcherThreadsTest() {
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = world.launchApp({.name = "App " + std::to_string(i)});
            pids.push_back(pid);
            windows.push_back(world.openWindow(pid, {.title = "Window"}));
        }
    }
    ~AccessibilityWatcherThreadsTest() override { installed.uninstall(); }

    // Waits until every job queued so far on `queue` has run.
    static bool drained(const rt::Executor& queue) {
        std::promise<void> done;
        auto future = done.get_future();
        queue.async([&done] { done.set_value(); });
        // A bounded wait, so a stuck queue fails the check after 60 s instead of hanging the test.
        return future.wait_for(60s) == std::future_status::ready;
    }

    std::vector<pid_t> pids;
    std::vector<CGWindowID> windows;
    std::shared_ptr<AccessibilityWatcherManager> manager = AccessibilityWatcherManager::create();
};

TEST_F(AccessibilityWatcherThreadsTest, StoppingAndDestroyingWatchersWhileNotificationsStreamIn) {
    std::atomic<int> events{0};
    auto subscription =
        manager->events().subscribe([&](const AccessibilityWatcherManager::Event&) { ++events; });
    std::atomic<bool> churning{true};

    // Posts moves round-robin over the three windows, with x cycling through 0 to 499, until
    // churning is cleared after the re-registration race below.
    auto stream = rt::spawnFn(rt::globalExecutor(), [&]() -> rt::Task<void> {
        for (int step = 0; churning.load(); ++step) {
            world.moveWindow(windows[step % kProcesses], CGPoint{double(step % 500), 10});
        }
        co_return;
    });
    std::vector<rt::JoinHandle<void>> churners;
    for (int worker = 0; worker < 3; ++worker) {
        // Worker w in round r acts on pid index (w + r) % 3 with operation (w + r) % 4, so the
        // three workers run different operations on different pids at the same time. For example,
        // worker 1 in round 0 unwatches the second process.
        churners.push_back(rt::spawnFn(rt::globalExecutor(), [&, worker]() -> rt::Task<void> {
            for (int round = 0; round < kRounds; ++round) {
                const pid_t pid = pids[(worker + round) % kProcesses];
                switch ((worker + round) % 4) {
                    case 0:
                        manager->watch(pid);
                        break;
                    case 1:
                        manager->unwatch(pid);
                        break;
                    case 2:
                        manager->reRegisterAll();
                        break;
                    default: {
                        // A watcher of its own, destroyed at once, on this thread.
                        auto own = AccessibilityWatcher::create(pid);
                        // `own` is destroyed at the end of this case, on the executor thread,
                        // while the main thread may still be calling out for it.
                        if (own) own->restart();
                        break;
                    }
                }
            }
            co_return;
        }));
    }
    // A timed join, so a deadlock is reported instead of hanging the run.
    for (auto& churner : churners) ASSERT_TRUE(churner.waitFor(120s)) << "a churner deadlocked";

    // Two re-registrations at once never leave a second observer behind.
    for (pid_t pid : pids) ASSERT_TRUE(manager->watch(pid));
    // After every pid is watched again, the fifty re-registrations on this task race the fifty
    // made on the test thread below, while the stream is still posting moves.
    auto again = rt::spawnFn(rt::globalExecutor(), [&]() -> rt::Task<void> {
        for (int round = 0; round < 50; ++round) manager->reRegisterAll();
        co_return;
    });
    for (int round = 0; round < 50; ++round) manager->reRegisterAll();
    ASSERT_TRUE(again.waitFor(120s));
    churning.store(false);
    ASSERT_TRUE(stream.waitFor(60s));
    // After the race, each pid must hold exactly one set of registrations.
    for (pid_t pid : pids) {
        EXPECT_EQ(world.registrations(pid).size(), vexilo::kWatchedNotifications.size())
            << "pid " << pid;
    }

    manager->stopAll();
    // Both queues are drained before the check, so every job queued on them by this point has run.
    ASSERT_TRUE(drained(rt::mainQueue()));
    ASSERT_TRUE(drained(AccessibilityWatcher::observerWorkQueue()));
    for (pid_t pid : pids) EXPECT_TRUE(world.registrations(pid).empty()) << "pid " << pid;
}

}  // namespace
