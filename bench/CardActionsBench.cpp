// The swipe handler, which runs for every scroll event over the preview panel: one changed-phase
// trackpad event, as the platform hands it to the panel's scroll monitor (the monitor list read,
// the controller locked from its weak handle, the sum grown, the event passed on), and the
// handler alone, its floor. The goal is 1 µs per event; the handler allocates nothing (a plain
// test checks it), and each run reports the allocations it made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/stage/WindowInfo.h"
#include "bench/NotesDesktop.h"
#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/runtime/Subject.h"
#include "tests/support/AllocationCounter.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using vistrel::PreviewPanelController;
using vistrel::WindowInfo;

// A store with no windows: no refresh runs while the benchmark scrolls.
class NoWindows final : public vistrel::WindowLibrary {
  public:
    rt::Task<std::vector<vexilo::CapturedWindow>> windows(
        appkit::NSRunningApplicationRef) override {
        co_return std::vector<vexilo::CapturedWindow>{};
    }
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef) override { co_return; }
};

// A panel showing one card that the pointer rests on.
struct ShownCard : bench::NotesDesktop {
    rt::Subject<vexilo::WindowEvent> events;
    std::shared_ptr<PreviewPanelController> controller = PreviewPanelController::create(
        settings, {.library = std::make_shared<NoWindows>(),
                   .events = [this] { return PreviewPanelController::Events(events); }});

    ShownCard() {
        const WindowInfo window =
            openWindow({.title = "Notes", .frame = cg::CGRectMake(200, 100, 800, 600)});
        controller->show(application(), {window}, std::nullopt, cg::CGRectMake(20, 300, 120, 90));
        controller->setHoveredCardWindow(window);
        runtime.advance(std::chrono::milliseconds(500));
    }
};

appkit::NSEvent changed(double delta) {
    return appkit::NSEvent::scrollWheel(
        {0, 0},
        {.deltaY = delta, .phase = appkit::NSEventPhaseChanged, .hasPreciseScrollingDeltas = true});
}

void BM_ChangedScrollThroughTheMonitor(benchmark::State& state) {
    ShownCard card;
    const appkit::NSEvent up = changed(2), down = changed(-2);  // the sum stays small
    std::size_t allocations = 0;
    {
        testsupport::AllocationScope scope;
        appkit::events::deliver(up, appkit::events::Route::local);
        allocations = scope.count();
    }
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            appkit::events::deliver(flip ? up : down, appkit::events::Route::local));
        flip = !flip;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ChangedScrollThroughTheMonitor);

void BM_ChangedScrollHandlerAlone(benchmark::State& state) {
    ShownCard card;
    const appkit::NSEvent up = changed(2), down = changed(-2);
    bool flip = false;
    for (auto _ : state) {
        card.controller->handleScrollEvent(flip ? up : down);
        benchmark::DoNotOptimize(card.controller->accumulatedSwipeDeltaY());
        flip = !flip;
    }
}
BENCHMARK(BM_ChangedScrollHandlerAlone);

}  // namespace

BENCHMARK_MAIN();
