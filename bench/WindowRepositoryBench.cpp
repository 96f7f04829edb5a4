// The store's merge of one process's discovery pass with its change report, for 100, 1,000 and
// 10,000 windows, beside a plain copy of the same records (the floor: a merge moves every
// discovered record into the store and must at least touch each one). When every title changed,
// the report holds a copy of each record too: at 1,000 windows that merge should stay within
// twice the copy. Queries hand out copies, so one query of 1,000 windows is measured too.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/discovery/WindowRepository.h"

namespace {

using vexilo::WindowSet;

constexpr pid_t kPid = 501;

// One process's windows as a discovery pass finds them; `generation` varies the titles.
WindowSet pass(std::size_t count, int generation = 0) {
    WindowSet windows;
    for (std::size_t i = 0; i < count; ++i) {
        const auto id = static_cast<platform::cg::CGWindowID>(1000 + i);
        windows.insert(testsupport::makeRecord(
            {.id = id,
             .pid = kPid,
             .title = "Document " + std::to_string(i) + " - " + std::to_string(generation)}));
    }
    return windows;
}

void BM_CopyRecords(benchmark::State& state) {
    const WindowSet windows = pass(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        WindowSet copy = windows;
        benchmark::DoNotOptimize(copy);
    }
}

// The common pass: every window known and unchanged, an empty report.
void BM_MergeUnchanged(benchmark::State& state) {
    const WindowSet windows = pass(static_cast<std::size_t>(state.range(0)));
    vexilo::WindowRepository store;
    store.storeDiscovered(kPid, windows);
    for (auto _ : state) {
        state.PauseTiming();
        WindowSet discovered = windows;
        state.ResumeTiming();
        auto report = store.storeDiscovered(kPid, std::move(discovered));
        benchmark::DoNotOptimize(report);
    }
}

// Every window renamed: each one is compared as Unicode text and reported as modified.
void BM_MergeAllRenamed(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const WindowSet passes[2] = {pass(count, 0), pass(count, 1)};
    vexilo::WindowRepository store;
    store.storeDiscovered(kPid, passes[1]);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WindowSet discovered = passes[next];
        next ^= 1;
        state.ResumeTiming();
        auto report = store.storeDiscovered(kPid, std::move(discovered));
        benchmark::DoNotOptimize(report);
    }
}

// A process seen for the first time: every window is added and reported.
void BM_MergeAllNew(benchmark::State& state) {
    const WindowSet windows = pass(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<vexilo::WindowRepository>();
        WindowSet discovered = windows;
        state.ResumeTiming();
        auto report = store->storeDiscovered(kPid, std::move(discovered));
        benchmark::DoNotOptimize(report);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_QueryWindowsForPID(benchmark::State& state) {
    vexilo::WindowRepository store;
    store.storeDiscovered(kPid, pass(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto windows = store.windowsForPID(kPid);
        benchmark::DoNotOptimize(windows);
    }
}

void BM_QueryAllWindows(benchmark::State& state) {
    vexilo::WindowRepository store;
    store.storeDiscovered(kPid, pass(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto windows = store.allWindows();
        benchmark::DoNotOptimize(windows);
    }
}

BENCHMARK(BM_CopyRecords)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MergeUnchanged)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MergeAllRenamed)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MergeAllNew)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_QueryWindowsForPID)->Arg(1000);
BENCHMARK(BM_QueryAllWindows)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
