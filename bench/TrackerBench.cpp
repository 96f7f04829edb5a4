// The tracker on the simulated machine, in virtual time (waiting costs no CPU here):
// - BM_MoveToWindowChanged: the CPU from one window move in the machine to the windowChanged
//   it leads to — the announcement, the watcher's coalescing, the router's geometry reads, the
//   debounce and the store edit; the 300 ms of waiting are virtual and cost nothing.
// - BM_QuietDesktop: 50 applications with 10 windows each, after the start-up scan; one virtual
//   minute of a desktop where nothing happens. Counters: the scheduler's checks per minute
//   (two per run are its own, at the start and the end; each job run adds one) and the jobs
//   left queued (armed timers included). An idle tracker does no work: 2 checks and nothing
//   queued, beyond the process watcher's before-waiting ticks (which run only after the main
//   queue had work).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "vexilo/tracking/WindowTracker.h"

namespace {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

struct TrackedDesktop {
    TrackedDesktop(int apps, int windowsPerApp) {
        for (int a = 0; a < apps; ++a) {
            const pid_t pid = world.launchApp({.name = "App " + std::to_string(a)});
            for (int w = 0; w < windowsPerApp; ++w) {
                const auto id = world.openWindow(
                    pid, {.title = "Window " + std::to_string(w),
                          .frame = cg::CGRectMake(10.0 * w, 30.0 + 10.0 * w, 800, 600)});
                if (a == 0 && w == 0) firstWindow = id;
            }
        }
        subscription = tracker->events().subscribe([this](const vexilo::WindowEvent& event) {
            if (std::holds_alternative<vexilo::WindowChanged>(event)) ++changed;
        });
        tracker->startTracking();
        runtime.advance(30s);
        runtime.runUntilIdle();
    }
    ~TrackedDesktop() {
        tracker->stopTracking();
        subscription.cancel();
        runtime.runUntilIdle();
        tracker.reset();
        installed.uninstall();
    }

    rt::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    std::shared_ptr<vexilo::WindowTracker> tracker = vexilo::WindowTracker::create();
    rt::Subscription subscription;
    cg::CGWindowID firstWindow = 0;
    int changed = 0;
};

void BM_MoveToWindowChanged(benchmark::State& state) {
    TrackedDesktop desktop(1, 1);
    double x = 0;
    for (auto _ : state) {
        const int before = desktop.changed;
        x = x > 500 ? 0 : x + 1;
        desktop.world.moveWindow(desktop.firstWindow, {x, 100});
        const bool seen = desktop.runtime.runUntil([&] { return desktop.changed > before; }, 10s);
        if (!seen) state.SkipWithError("no windowChanged");
    }
}
BENCHMARK(BM_MoveToWindowChanged)->Unit(benchmark::kMicrosecond);

void BM_QuietDesktop(benchmark::State& state) {
    TrackedDesktop desktop(50, 10);
    std::size_t checks = 0;
    std::size_t minutes = 0;
    for (auto _ : state) {
        (void)desktop.runtime.runUntil(
            [&] {
                ++checks;
                return false;
            },
            1min);
        ++minutes;
    }
    state.counters["checks_per_minute"] =
        static_cast<double>(checks) / static_cast<double>(minutes ? minutes : 1);
    state.counters["queued_jobs"] = static_cast<double>(desktop.runtime.queuedJobs());
}
BENCHMARK(BM_QuietDesktop)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
