// One discovery of an application with 20 windows (16 on screen, 4 minimised) on the simulated
// machine, pass by pass: the CPU time of each and, more telling, the platform calls each makes,
// counted from the machine's journal (counters "calls" and per area "ax", "cg", "sck",
// "appkit"). The store holds the windows with fresh previews, as on every re-scan within the
// preview lifetime, so nothing is captured; one run with an empty store shows the cost of the
// captures. The remote-token probe, which tries 1,000 element ids on every accessibility pass,
// is measured alone to show its share.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "bench/PlatformCalls.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace {

namespace cg = platform::cg;
using Records = vexilo::WindowDiscovery::Records;

constexpr int kWindows = 20;
constexpr int kMinimised = 4;

// The machine, the store and the application, for one benchmark at a time (one runtime exists
// at a time).
struct Desktop {
    explicit Desktop(bool freshPreviews) {
        pid = world.launchApp({.name = "Editor", .bundleID = "com.example.editor"});
        for (int i = 0; i < kWindows; ++i) {
            world.openWindow(pid, {.title = "Document " + std::to_string(i),
                                   .frame = cg::CGRectMake(20.0 * i, 30.0 * i, 800, 600),
                                   .minimized = i < kMinimised});
        }
        app = platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
        if (freshPreviews) {
            // Virtual time stands still in the benchmark, so these previews stay fresh.
            const Records records = runtime.runBlocking(discovery.discover(app));
            repository->storeDiscovered(pid, vexilo::WindowSet(records.begin(), records.end()));
        }
        world.clearJournal();
    }

    // Runs `work` once per iteration and reports the platform calls of one run.
    template <class Work>
    void measure(benchmark::State& state, Work work) {
        bench::measurePlatformCalls(state, world, {"ax", "cg", "sck", "appkit"}, std::move(work));
    }

    platform::runtime::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    std::shared_ptr<vexilo::WindowRepository> repository =
        std::make_shared<vexilo::WindowRepository>();
    vexilo::WindowDiscovery discovery{repository, {}, {}};
    pid_t pid = 0;
    platform::appkit::NSRunningApplicationRef app;
};

void BM_Discover(benchmark::State& state) {
    Desktop desktop(true);
    desktop.measure(state, [&] {
        auto records = desktop.runtime.runBlocking(desktop.discovery.discover(desktop.app));
        benchmark::DoNotOptimize(records);
    });
}

void BM_DiscoverCapturingPreviews(benchmark::State& state) {
    Desktop desktop(false);
    desktop.measure(state, [&] {
        auto records = desktop.runtime.runBlocking(desktop.discovery.discover(desktop.app));
        benchmark::DoNotOptimize(records);
    });
}

void BM_ScreenCapturePass(benchmark::State& state) {
    Desktop desktop(true);
    desktop.measure(state, [&] {
        auto records = desktop.runtime.runBlocking(desktop.discovery.discoverSCK(desktop.app, {}));
        benchmark::DoNotOptimize(records);
    });
}

// As `discover` runs it: the on-screen windows are excluded, so only the minimised ones are built.
void BM_AccessibilityPass(benchmark::State& state) {
    Desktop desktop(true);
    vexilo::WindowDiscovery::WindowIDs onScreen;
    for (const auto& descriptor : vexilo::windowDescriptorsForPid(desktop.pid)) {
        if (descriptor.isOnScreen()) onScreen.insert(descriptor.windowID());
    }
    desktop.world.clearJournal();
    desktop.measure(state, [&] {
        auto records =
            desktop.runtime.runBlocking(desktop.discovery.discoverAX(desktop.app, onScreen));
        benchmark::DoNotOptimize(records);
    });
}

void BM_RemoteTokenProbe(benchmark::State& state) {
    Desktop desktop(true);
    desktop.measure(state, [&] {
        auto windows = vexilo::probeRemoteTokenWindows(desktop.pid);
        benchmark::DoNotOptimize(windows);
    });
}

}  // namespace

BENCHMARK(BM_Discover)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiscoverCapturingPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenCapturePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AccessibilityPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoteTokenProbe)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
