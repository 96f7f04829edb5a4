// The pointer sweep down a full strip of ten tiles on the generated desktop (50 applications of
// 10 windows), then a rest on the tenth: reports the longest job of the main queue in CPU time
// (this thread's clock) over the sweep, the hover's show and the cards' first images; the goal
// is 16 ms. Each iteration is a fresh machine; its setup and first scan are left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "tests/app/panel/PointerSweep.h"

namespace {

using namespace std::chrono_literals;

void BM_PointerSweepLongestMainJob(benchmark::State& state) {
    std::chrono::nanoseconds longest{0}, total{0};
    long jobs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sweep = std::make_unique<testsupport::PointerSweep>();
        sweep->runtime.observeMainJobs([&](std::chrono::nanoseconds cpu) {
            longest = std::max(longest, cpu);
            total += cpu;
            ++jobs;
        });
        state.ResumeTiming();
        sweep->sweep(1500ms);
        state.PauseTiming();
        if (sweep->shows.size() != 1) state.SkipWithError("not one show");
        sweep->runtime.observeMainJobs(nullptr);
        sweep.reset();
        state.ResumeTiming();
    }
    state.counters["longest_main_job_ms"] =
        std::chrono::duration<double, std::milli>(longest).count();
    state.counters["main_jobs"] =
        static_cast<double>(jobs) / static_cast<double>(state.iterations());
    state.counters["main_cpu_ms"] = std::chrono::duration<double, std::milli>(total).count() /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_PointerSweepLongestMainJob)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
