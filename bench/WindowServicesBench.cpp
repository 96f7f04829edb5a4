// The window services of the application on the simulated machine. One tile of 10 windows of an
// application with 50 (5 of them minimised, 10 on another Space) becomes its window list: the
// CPU time and, more telling, the platform calls of one `windowsForGroup` (counters "calls" and
// per area "ax", "cg"). The remote-token search for a window on another Space is measured at its
// worst: the window is the application's last accessibility object, and a window that is not
// there walks the whole range of 1,000 element ids, as the literal walk does for every search.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/stage/AXBruteForceService.h"
#include "app/stage/WindowLists.h"
#include "bench/PlatformCalls.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Spawn.h"
#include "sim/World.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;

constexpr int kWindows = 50;
constexpr int kMinimised = 5;
constexpr int kOnAnotherSpace = 10;
constexpr int kTile = 10;

// The library's store: the records of the machine's windows, most recent first.
class StoredWindows final : public vistrel::WindowLibrary {
  public:
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        appkit::NSRunningApplicationRef) override {
        co_return records;
    }
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef) override { co_return; }
    std::vector<vexilo::CapturedWindow> records;
};

struct Desktop {
    Desktop() {
        pid = world.launchApp({.name = "Editor"});
        const sim::SpaceID other = world.windowServer().addSpace({});
        for (int i = 0; i < kWindows; ++i) {
            open(i, other);
        }
        world.clearJournal();
    }

    void open(int i, sim::SpaceID other) {
        sim::WindowDescription description{.title = "Document " + std::to_string(i),
                                    .frame = cg::CGRectMake(20.0 * i, 10.0 * i, 800, 600),
                                    .minimized = i % 10 == 5 && i / 10 < kMinimised};
        if (i >= kWindows - kOnAnotherSpace) description.spaces = std::vector<sim::SpaceID>{other};
        const cg::CGWindowID id = world.openWindow(pid, description);
        ids.push_back(id);
        const sim::WindowState w = *world.window(id);
        library->records.insert(library->records.begin(),
                                vexilo::CapturedWindow({.id = id,
                                                        .title = w.title,
                                                        .ownerPID = pid,
                                                        .bounds = w.frame,
                                                        .isMinimized = w.minimized,
                                                        .axElement = world.windowElement(id)}));
    }

    // Runs `work` once per iteration and reports the platform calls of one run.
    template <class Work>
    void measure(benchmark::State& state, Work work) {
        bench::measurePlatformCalls(state, world, {"ax", "cg"}, std::move(work));
    }

    rt::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    std::shared_ptr<StoredWindows> library = std::make_shared<StoredWindows>();
    pid_t pid = 0;
    std::vector<cg::CGWindowID> ids;  // in opening order
};

void BM_WindowsForGroup(benchmark::State& state) {
    Desktop desktop;
    // Every fifth window: a tile that mixes the front, the minimised and the other Space.
    std::vector<cg::CGWindowID> tile;
    for (int i = 0; i < kTile; ++i) tile.push_back(desktop.ids[static_cast<std::size_t>(5 * i)]);
    desktop.measure(state, [&] {
        auto handle = rt::spawn(rt::mainQueue(), vistrel::windowsForGroup(desktop.library, tile));
        desktop.runtime.runUntilIdle();
        benchmark::DoNotOptimize(handle.result());
    });
}

void BM_ElementForLastWindowOnAnotherSpace(benchmark::State& state) {
    Desktop desktop;
    const cg::CGWindowID last = desktop.ids.back();
    desktop.measure(state, [&] {
        auto element = vistrel::AXBruteForceService::elementForWindow(last, desktop.pid);
        benchmark::DoNotOptimize(element);
    });
}

void BM_ElementForAbsentWindow(benchmark::State& state) {
    Desktop desktop;
    desktop.measure(state, [&] {
        auto element = vistrel::AXBruteForceService::elementForWindow(99999, desktop.pid);
        benchmark::DoNotOptimize(element);
    });
}

}  // namespace

BENCHMARK(BM_WindowsForGroup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElementForLastWindowOnAnotherSpace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElementForAbsentWindow)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
