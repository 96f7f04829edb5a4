// One pointer move through the hover pipeline: the global event monitor's delivery, the pointer
// monitor (pointer read, flip, panel test) and the watcher's filters, for a move away from the
// strip and for one inside the tile last found (the two moves that must stay cheap: neither
// starts a lookup). Beside them, the floor: one settings read from the user defaults and two
// reads of the screen list. The goal is no allocation and a move within 1.5 times the floor (a
// move makes the settings read and one read of the screens, for the flip and the band alike).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/shell/AppSettings.h"
#include "app/stage/StageMouseMonitor.h"
#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSScreen.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace {

namespace appkit = platform::appkit;
using namespace std::chrono_literals;

// A desktop with Stage Manager on, two groups off stage, and a started monitor.
struct Desktop {
    Desktop() {
        directory = std::filesystem::temp_directory_path() / "vistrel-hover-bench";
        std::filesystem::remove_all(directory);
        world.stageManager().setEnabled(true);
        const pid_t front = world.launchApp({.name = "Front"});
        world.openWindow(front, {.title = "Front"});
        for (const char* name : {"Mail", "Notes"}) {
            world.openWindow(world.launchApp({.name = name}), {.title = name});
        }
        world.activate(front);
        monitor->isMouseOverPanel = [](platform::cg::CGPoint) { return false; };
        monitor->start();
    }
    ~Desktop() { std::filesystem::remove_all(directory); }

    platform::runtime::DeterministicRuntime runtime;
    sim::World world;
    sim::Installation installed = world.install();
    std::filesystem::path directory;
    platform::foundation::NSUserDefaults defaults{directory / "defaults.json"};
    vistrel::AppSettings settings{defaults};
    std::shared_ptr<vistrel::StageMouseMonitor> monitor =
        vistrel::StageMouseMonitor::create(settings);
};

const appkit::NSEvent kMoved(appkit::NSEventTypeMouseMoved, {0, 0});

void BM_MoveAwayFromTheStrip(benchmark::State& state) {
    Desktop desktop;
    desktop.world.input().setPointer({700, 500});
    for (auto _ : state) {
        benchmark::DoNotOptimize(appkit::events::deliver(kMoved, appkit::events::Route::global));
    }
}
BENCHMARK(BM_MoveAwayFromTheStrip);

void BM_MoveInsideTheLastTile(benchmark::State& state) {
    Desktop desktop;
    const auto tile = desktop.world.stageManager().tiles().front().frame;
    desktop.world.input().movePointer({tile.origin.x + 20, tile.origin.y + 20});
    desktop.runtime.advance(1s);
    if (!desktop.monitor->stageWatcher().lastGroup()) state.SkipWithError("no tile was found");
    desktop.world.input().setPointer({tile.origin.x + 30, tile.origin.y + 30});
    for (auto _ : state) {
        benchmark::DoNotOptimize(appkit::events::deliver(kMoved, appkit::events::Route::global));
    }
}
BENCHMARK(BM_MoveInsideTheLastTile);

void BM_ReadOneSetting(benchmark::State& state) {
    Desktop desktop;
    for (auto _ : state) benchmark::DoNotOptimize(desktop.settings.previewStageManagerGroups());
}
BENCHMARK(BM_ReadOneSetting);

void BM_ReadTheScreens(benchmark::State& state) {
    Desktop desktop;
    for (auto _ : state) benchmark::DoNotOptimize(appkit::NSScreen::screens());
}
BENCHMARK(BM_ReadTheScreens);

}  // namespace

BENCHMARK_MAIN();
