// The pointer sweep down a full strip of ten tiles on the generated desktop (50 applications of
// 10 windows), then a rest on the tenth: reports the longest job of the main queue in CPU time
// (this thread's clock) over the sweep, the hover's show and the cards' first images; the goal
// is 16 ms. Each iteration is a fresh machine; its setup and first scan are left out. A second
// run measures how fresh the cards stay over a minute of the panel shown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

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

// Freshness: the panel of the tenth tile then shown a virtual minute with every capture costing
// 20 ms; reports, over its windows, the longest time between two captures of one window (a
// card's image replaced) and the captures a window had. The deterministic runtime has one
// worker, so the ten cards' captures queue behind one another: a request lasts up to ten
// captures' time.
void BM_PanelShownAMinuteLongestCaptureGap(benchmark::State& state) {
    std::chrono::nanoseconds longest{0};
    double captures = 0;
    for (auto _ : state) {
        testsupport::PointerSweep sweep;
        sweep.sweep(1500ms);
        sweep.world.capture().setLatency(20ms);
        std::map<platform::cg::CGWindowID, std::vector<platform::runtime::Instant>> times;
        std::size_t read = sweep.world.journal().size();
        const auto end = sweep.runtime.now() + 60s;
        while (sweep.runtime.now() < end) {
            sweep.runtime.advance(5ms);
            const sim::Journal journal = sweep.world.journal();
            for (; read < journal.size(); ++read) {
                const auto& entry = journal[read];
                if (entry.call == "CGSHWCaptureWindowList" && entry.window) {
                    times[*entry.window].push_back(sweep.runtime.now());
                }
            }
        }
        for (const auto& [window, at] : times) {
            for (std::size_t i = 1; i < at.size(); ++i)
                longest = std::max(longest, at[i] - at[i - 1]);
            captures += static_cast<double>(at.size()) / static_cast<double>(times.size());
        }
    }
    state.counters["longest_gap_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["captures_per_window"] = captures / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PanelShownAMinuteLongestCaptureGap)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
