// The preview panel controller with a tile of 10 windows: one show (a new view in a new hosting
// controller, the panel sized, placed and ordered in, the fade started, the cards' loops
// spawned but not run: their captures are left out) and one refresh that rebuilds the panel in
// its hosting view (a window moved by a whole point). The goal of a show is 2 ms of CPU; the
// floor of both is panel_view_bench's BM_PanelRebuildAndLayout, the panel view alone. Each
// reports the allocations of one run. A third run goes from the hover timer's report through
// the coordinator and the group's load to the end of the show.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/StagePanelCoordinator.h"
#include "app/stage/ThumbnailGenerator.h"
#include "app/stage/WindowLists.h"
#include "bench/NotesDesktop.h"
#include "platform/runtime/Subject.h"
#include "tests/support/AllocationCounter.h"

namespace {

namespace cg = platform::cg;
namespace rt = platform::runtime;
using vistrel::PreviewPanelController;
using vistrel::WindowInfo;

constexpr int kWindows = 10;

// A store holding the tile's records; the refreshes here are applied directly.
class StoredWindows final : public vistrel::WindowLibrary {
  public:
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        platform::appkit::NSRunningApplicationRef) override {
        co_return records;
    }
    rt::Task<void> refreshPreviews(platform::appkit::NSRunningApplicationRef) override {
        co_return;
    }

    std::vector<vexilo::CapturedWindow> records;
};

struct Tile : bench::NotesDesktop {
    std::vector<WindowInfo> windows;
    platform::appkit::NSRunningApplicationRef app;
    rt::Subject<vexilo::WindowEvent> events;
    std::shared_ptr<StoredWindows> library = std::make_shared<StoredWindows>();
    std::shared_ptr<PreviewPanelController> controller = PreviewPanelController::create(
        settings,
        {.library = library, .events = [this] { return PreviewPanelController::Events(events); }});
    const cg::CGRect tile = cg::CGRectMake(20, 300, 120, 90);

    Tile() {
        world.stageManager().setEnabled(true);
        for (int i = 0; i < kWindows; ++i) {
            windows.push_back(
                openWindow({.title = "Document " + std::to_string(i + 1),
                            .frame = cg::CGRectMake(40 + 10 * i, 60 + 10 * i, 600 + 40 * (i % 4),
                                                    400 + 30 * (i % 3)),
                            .isActive = i == 0}));
            const auto id = windows.back().id();
            const sim::WindowState w = *world.window(id);
            library->records.push_back(
                vexilo::CapturedWindow({.id = id,
                                        .title = w.title,
                                        .ownerPID = notes,
                                        .bounds = w.frame,
                                        .isVisible = true,
                                        .axElement = world.windowElement(id)}));
        }
        app = application();
        (void)vistrel::ThumbnailGenerator::shared();
        show();  // the panel exists and the first loops ran
        runtime.advance(std::chrono::milliseconds(500));
    }
    void show() { controller->show(app, windows, std::nullopt, tile); }
    // The windows with the first one moved by `dx` whole points.
    std::vector<WindowInfo> moved(double dx) const {
        std::vector<WindowInfo> out = windows;
        const WindowInfo& first = windows.front();
        cg::CGRect frame = first.frame();
        frame.origin.x += dx;
        out.front() = WindowInfo({.id = first.id(),
                                  .title = first.title(),
                                  .frame = frame,
                                  .isActive = true,
                                  .pid = notes});
        return out;
    }
};

void BM_ShowTileOfTen(benchmark::State& state) {
    Tile t;
    std::size_t allocations = 0;
    {
        testsupport::AllocationScope scope;
        t.show();
        allocations = scope.count();
    }
    for (auto _ : state) {
        state.PauseTiming();
        t.runtime.runUntilIdle();  // the cards' first requests, left out
        state.ResumeTiming();
        t.show();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ShowTileOfTen)->Unit(benchmark::kMicrosecond);

void BM_RefreshTileOfTen(benchmark::State& state) {
    Tile t;
    const std::vector<WindowInfo> there = t.moved(1), back = t.moved(0);
    std::size_t allocations = 0;
    {
        testsupport::AllocationScope scope;
        t.controller->applyWindows(there, t.app);
        allocations = scope.count();
    }
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        t.runtime.runUntilIdle();
        state.ResumeTiming();
        t.controller->applyWindows(flip ? there : back, t.app);  // a new signature each time
        flip = !flip;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RefreshTileOfTen)->Unit(benchmark::kMicrosecond);

// From the hover timer's report to the end of show: the coordinator's task, the group's
// windows read (the window server's list and the store) and the show. The cards' first
// requests, which the show only starts, are left out: the run stops at the job that showed.
void BM_HoverToShowTileOfTen(benchmark::State& state) {
    Tile t;
    t.controller->hide();
    auto monitor = vistrel::StageMouseMonitor::create(t.settings);
    auto coordinator = vistrel::StagePanelCoordinator::create(
        t.controller, monitor, [library = t.library](std::vector<cg::CGWindowID> ids) {
            return vistrel::windowsForGroup(library, std::move(ids));
        });
    vistrel::StageManagerHoverDetector::Group group{.frame = t.tile};
    for (const auto& w : t.windows) group.windowIDs.push_back(w.id());
    auto shown = [&] { return t.controller->currentApp() != nullptr; };
    for (auto _ : state) {
        state.PauseTiming();
        t.controller->hide();
        t.runtime.advance(std::chrono::milliseconds(200));
        state.ResumeTiming();
        coordinator->handleGroupHovered(group);
        if (!t.runtime.runUntil(shown, std::chrono::seconds(1))) state.SkipWithError("no show");
    }
}
BENCHMARK(BM_HoverToShowTileOfTen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
