// The tracker on real threads: debounce calls, tracks, terminations, starts, stops and wakes
// from several threads at once. Workers count faults instead of asserting; every wait has a
// bound.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Spawn.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/World.h"
#include "tests/support/Countdown.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/tracking/WindowTracker.h"

namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;

namespace {

using testsupport::Countdown;

rt::Task<void> runOperation(std::atomic<int>* runs, Countdown* done) {
    runs->fetch_add(1);
    done->countDown();
    co_return;
}

rt::Task<void> countRun(std::shared_ptr<std::atomic<int>> runs) {
    runs->fetch_add(1);
    co_return;
}

// Runs `work(i)` on `threads` threads started together; false when they did not end in time.
template <class Work>
bool onThreads(int threads, Work work) {
    std::vector<std::future<void>> ends;
    std::atomic<bool> go{false};
    for (int i = 0; i < threads; ++i) {
        ends.push_back(std::async(std::launch::async, [&, i] {
            while (!go.load()) std::this_thread::yield();
            work(i);
        }));
    }
    go.store(true);
    for (auto& end : ends) {
        if (end.wait_for(120s) != std::future_status::ready) return false;
    }
    return true;
}

class WindowTrackerThreadsTest : public testsupport::ThreadedDesktopFixture {
  protected:
    ~WindowTrackerThreadsTest() override {
        tracker->stopTracking();
        subscription.cancel();
        // Work a test left running (a wake recovery, a scan) still reaches the simulated
        // machine: the runtime's threads end before the World is uninstalled and destroyed.
        installed.uninstall();
    }

    std::shared_ptr<vexilo::WindowTracker> tracker = vexilo::WindowTracker::create();
    rt::Subscription subscription;
};

TEST_F(WindowTrackerThreadsTest, DebounceCallsFromManyThreadsRunEveryOperationExactlyOnce) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    std::vector<std::atomic<int>> runs(kThreads * kCalls);
    Countdown done(kThreads * kCalls);
    ASSERT_TRUE(onThreads(kThreads, [&](int thread) {
        for (int call = 0; call < kCalls; ++call) {
            auto* counter = &runs[static_cast<std::size_t>(thread * kCalls + call)];
            tracker->debounce("key-" + std::to_string(call % 3), 1ms,
                              [counter, &done] { return runOperation(counter, &done); });
        }
    }));
    ASSERT_TRUE(done.waitFor(60s)) << "queued operations never ran";
    int wrong = 0;
    for (const auto& count : runs) wrong += count.load() != 1;
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowTrackerThreadsTest, TracksRacingTerminationsLeaveNothingAndAnnounceEachWindowOnce) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    for (int i = 0; i < 3; ++i) world.openWindow(mail, {.title = "Window " + std::to_string(i)});
    world.setLatency(mail, 20us);
    std::mutex eventsLock;
    std::map<CGWindowID, int> balance;  // guarded by eventsLock: appearances minus disappearances
    int faults = 0;                     // guarded by eventsLock
    subscription = tracker->events().subscribe([&](const vexilo::WindowEvent& event) {
        std::lock_guard lock(eventsLock);
        if (const auto* e = std::get_if<vexilo::WindowAppeared>(&event)) ++balance[e->window.id()];
        if (const auto* e = std::get_if<vexilo::WindowDisappeared>(&event)) {
            if (--balance[e->id] < 0) ++faults;
        }
    });
    const auto app =
        platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(mail);
    std::vector<rt::JoinHandle<vexilo::WindowTracker::Records>> tracks;
    std::mutex tracksLock;
    ASSERT_TRUE(onThreads(4, [&](int thread) {
        if (thread < 2) {
            for (int i = 0; i < 4; ++i) {
                auto handle = rt::spawn(rt::globalExecutor(), tracker->trackApplication(app));
                std::lock_guard lock(tracksLock);
                tracks.push_back(std::move(handle));
            }
        } else {
            std::this_thread::sleep_for(200us);
            tracker->handleApplicationTerminated(mail);
        }
    }));
    for (auto& track : tracks) ASSERT_TRUE(track.waitFor(60s));
    EXPECT_TRUE(tracker->windowsForPID(mail).empty());
    std::lock_guard lock(eventsLock);
    EXPECT_EQ(faults, 0) << "a window was announced gone more often than it appeared";
    for (const auto& [id, count] : balance) EXPECT_EQ(count, 0) << "window " << id;
}

TEST_F(WindowTrackerThreadsTest, StartsStopsAndWakesRaceWithQueuedWorkWithoutFaults) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    world.openWindow(mail, {.title = "Inbox"});
    // Shared with the operations, which may still be running when the test body ends.
    auto ran = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(onThreads(4, [&](int thread) {
        for (int i = 0; i < 30; ++i) {
            switch (thread) {
                case 0:
                    tracker->startTracking();
                    tracker->stopTracking();
                    break;
                case 1:
                    tracker->handleSystemWake();
                    break;
                case 2:
                    tracker->scheduleDestroy(mail);
                    break;
                default:
                    tracker->debounce("refresh", 1ms, [ran] { return countRun(ran); });
                    break;
            }
        }
    }));
    tracker->stopTracking();
    // Whatever ran, ran at most once per call; nothing is left waiting after the stop.
    EXPECT_LE(ran->load(), 30);
}

}  // namespace
