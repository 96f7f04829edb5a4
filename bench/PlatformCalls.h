// Benchmarks of work that calls the platform: runs the work once per iteration and reports the
// platform calls of one run from the simulated machine's journal, in all and per area.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "sim/World.h"

namespace bench {

// `areas` are journal areas ("ax", "cg", "sck", "appkit"); each gets a counter of that name, and
// "calls" counts every call. The journal is read and cleared outside the timed part.
template <class Work>
void measurePlatformCalls(benchmark::State& state, sim::World& world,
                          const std::vector<std::string>& areas, Work work) {
    std::size_t calls = 0;
    std::map<std::string, std::size_t> perArea;
    for (const auto& area : areas) perArea[area] = 0;
    for (auto _ : state) {
        work();
        state.PauseTiming();
        for (const auto& entry : world.journal()) {
            ++calls;
            if (auto it = perArea.find(entry.area); it != perArea.end()) ++it->second;
        }
        world.clearJournal();
        state.ResumeTiming();
    }
    const auto perRun = [](std::size_t n) {
        return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
    };
    state.counters["calls"] = perRun(calls);
    for (const auto& [area, n] : perArea) state.counters[area] = perRun(n);
}

}  // namespace bench
