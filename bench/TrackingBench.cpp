// The cost of one accessibility notification on its way through the watchers, on the simulated
// machine and the deterministic scheduler (one thread runs every queue, so the figures are CPU
// time without waiting):
// - BM_MainThreadPerNotification: the main thread's share alone — the run loop's callout, the
//   watcher's callback and the hand-over to the work queue — measured with the work queue held,
//   for 1,000 notifications of as many windows and for a burst (50 windows moved 20 times each
//   within 0.1 s). The goal is at most 1 us per notification.
// - BM_NotificationToEvent and BM_Burst: the whole way, from the machine's announcement through
//   the callout, the coalescing on "com.vexilo.axObserverWork" and the event leaving it, to a
//   subscriber of the manager; a burst ends in 50 events.
// Counters: "allocs/notification" (operator new calls on the way, per notification) and
// "events" per run. The floor, BM_PostOneJob, is one job posted to a queue and run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "tests/support/AllocationCounter.h"
#include "vexilo/tracking/AccessibilityWatcher.h"
#include "vexilo/tracking/AccessibilityWatcherManager.h"

namespace {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vexilo::AccessibilityWatcher;
using vexilo::AccessibilityWatcherManager;

constexpr int kBurstWindows = 50;
constexpr int kBurstRounds = 20;

// A watched application with `windows` windows, for one benchmark at a time.
struct Desktop {
    explicit Desktop(int windows) {
        pid = world.launchApp({.name = "Editor"});
        for (int i = 0; i < windows; ++i) {
            ids.push_back(world.openWindow(pid, {.title = "Document " + std::to_string(i)}));
        }
        world.setJournalEnabled(false);
        manager->watch(pid);
        subscription = manager->events().subscribe(
            [this](const AccessibilityWatcherManager::Event&) { ++events; });
        runtime.runUntilIdle();
    }

    // One move of every window in `count`, `rounds` times: each move announces "AXWindowMoved".
    void moveAll(int count, int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < count; ++i) {
                world.moveWindow(ids[i], cg::CGPoint{double(step), double(i)});
            }
            ++step;
        }
    }

    rt::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    pid_t pid = 0;
    std::vector<cg::CGWindowID> ids;
    std::shared_ptr<AccessibilityWatcherManager> manager = AccessibilityWatcherManager::create();
    rt::Subscription subscription;
    long events = 0;
    int step = 0;
};

void BM_PostOneJob(benchmark::State& state) {
    rt::DeterministicRuntime runtime;
    rt::SerialQueue queue("bench.floor");
    int ran = 0;
    for (auto _ : state) {
        queue.async([&ran] { ++ran; });
        runtime.runUntilIdle();
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_PostOneJob);

// Args: windows, and how often each is moved: 1,000 notifications of 1,000 keys, or the burst's
// 50 windows moved 20 times each (the timer of a single notification would swamp its cost).
void BM_MainThreadPerNotification(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    const int notifications = windows * rounds;
    Desktop desktop(windows);
    std::size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desktop.runtime.hold(AccessibilityWatcher::observerWorkQueue());
        desktop.moveAll(windows, rounds);  // the callouts wait on the main run loop
        state.ResumeTiming();
        {
            testsupport::AllocationScope scope;
            desktop.runtime.runUntilIdle();  // the main thread only
            allocations += scope.count();
        }
        state.PauseTiming();
        desktop.runtime.release(AccessibilityWatcher::observerWorkQueue());
        desktop.runtime.advance(200ms);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * notifications);
    state.counters["allocs/notification"] =
        double(allocations) / double(state.iterations() * notifications);
    state.counters["ns/notification"] =
        benchmark::Counter(double(state.iterations() * notifications),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MainThreadPerNotification)
    ->Args({1000, 1})
    ->Args({kBurstWindows, kBurstRounds})
    ->Unit(benchmark::kMicrosecond);

void BM_NotificationToEvent(benchmark::State& state) {
    Desktop desktop(1);
    std::size_t allocations = 0;
    for (auto _ : state) {
        testsupport::AllocationScope scope;
        desktop.moveAll(1, 1);
        desktop.runtime.advance(100ms);
        allocations += scope.count();
    }
    state.counters["allocs/notification"] = double(allocations) / double(state.iterations());
    state.counters["events"] = double(desktop.events) / double(state.iterations());
}
BENCHMARK(BM_NotificationToEvent)->Unit(benchmark::kMicrosecond);

void BM_Burst(benchmark::State& state) {
    Desktop desktop(kBurstWindows);
    std::size_t allocations = 0;
    for (auto _ : state) {
        testsupport::AllocationScope scope;
        desktop.moveAll(kBurstWindows, kBurstRounds);  // all within one instant: < 0.1 s
        desktop.runtime.advance(100ms);
        allocations += scope.count();
    }
    constexpr int kNotifications = kBurstWindows * kBurstRounds;
    state.SetItemsProcessed(state.iterations() * kNotifications);
    state.counters["allocs/notification"] =
        double(allocations) / double(state.iterations() * kNotifications);
    state.counters["events"] = double(desktop.events) / double(state.iterations());
}
BENCHMARK(BM_Burst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
