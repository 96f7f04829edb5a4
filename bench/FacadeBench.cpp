// The facade's window query and the per-application state's derived reads for an application
// with 100 windows, beside a plain copy of the same records (the floor: every query hands out
// copies, so it must at least copy each record). `windows(for:)` is measured twice: the whole
// asynchronous query with its hop to the main queue (deterministic runtime, driven from the
// benchmark thread), and its work alone (the store's newest-first copy). Each
// reports the allocations per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "tests/support/AllocationCounter.h"
#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/tracking/AppWindowState.h"
#include "vexilo/tracking/DockBadgeStore.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

constexpr pid_t kPid = 501;
constexpr std::size_t kWindows = 100;

std::vector<vexilo::CapturedWindow> records() {
    std::vector<vexilo::CapturedWindow> out;
    for (std::size_t i = 0; i < kWindows; ++i) {
        auto r =
            testsupport::makeRecord({.id = static_cast<platform::cg::CGWindowID>(1000 + i),
                                     .pid = kPid,
                                     .title = "Document " + std::to_string(i),
                                     .lastInteraction = platform::runtime::Date(
                                         std::chrono::seconds(1'700'000'000 + (i * 7919) % 1000))});
        r.setIsMinimized(i % 5 == 0);
        out.push_back(std::move(r));
    }
    return out;
}

void fill(vexilo::WindowRepository& store) {
    store.updateWindows(kPid, [](vexilo::WindowSet& set) {
        for (auto& r : records()) set.insert(std::move(r));
    });
}

// Runs `call` for every iteration and reports the allocations it made per call.
template <class Call>
void measure(benchmark::State& state, Call call) {
    std::size_t allocations = 0;
    for (auto _ : state) {
        testsupport::AllocationScope scope;
        call();
        allocations += scope.count();
    }
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
}

void BM_CopyRecords(benchmark::State& state) {
    vexilo::WindowRepository store;
    fill(store);
    measure(state, [&] { benchmark::DoNotOptimize(store.windowsForPID(kPid)); });
}

void BM_WindowsForSortedCopy(benchmark::State& state) {
    vexilo::WindowRepository store;
    fill(store);
    measure(state, [&] {
        auto windows = store.windowsForPID(kPid, vexilo::WindowRepository::Order::newestFirst);
        benchmark::DoNotOptimize(windows);
    });
}

void BM_WindowsForThroughTheFacade(benchmark::State& state) {
    platform::runtime::DeterministicRuntime runtime;
    auto facade = vexilo::Vexilo::create();
    fill(*facade->tracker()->repository());
    measure(state,
            [&] { benchmark::DoNotOptimize(runtime.runBlocking(facade->windowsForPID(kPid))); });
}

template <class Read>
void derivedRead(benchmark::State& state, Read read) {
    auto store = std::make_shared<vexilo::WindowRepository>();
    fill(*store);
    auto badges = std::make_shared<vexilo::DockBadgeStore>();
    badges->setBadge(kPid, "12");
    vexilo::AppWindowState appState(kPid, store, badges);
    measure(state, [&] { benchmark::DoNotOptimize(read(appState)); });
}

void BM_StateWindowCount(benchmark::State& state) {
    derivedRead(state, [](const vexilo::AppWindowState& s) { return s.windowCount(); });
}
void BM_StateVisibleWindowCount(benchmark::State& state) {
    derivedRead(state, [](const vexilo::AppWindowState& s) { return s.visibleWindowCount(); });
}
void BM_StateBadgeCount(benchmark::State& state) {
    derivedRead(state, [](const vexilo::AppWindowState& s) { return s.badgeCount(); });
}

BENCHMARK(BM_CopyRecords);
BENCHMARK(BM_WindowsForSortedCopy);
BENCHMARK(BM_WindowsForThroughTheFacade);
BENCHMARK(BM_StateWindowCount);
BENCHMARK(BM_StateVisibleWindowCount);
BENCHMARK(BM_StateBadgeCount);

}  // namespace

BENCHMARK_MAIN();
