// The preview panel's view of 12 real window cards (images from the simulated machine, borders,
// titles, the header and the themed background), with Stage Manager on and the cards' display
// sizes looked up in a frame cache of 1,000 small entries: a rebuild and layout of the whole
// panel (its goal is the card grid's, under 1 ms; the floor is card_grid_bench's
// BM_RebuildAndLayout, the same 12 cards drawn without the real card's logic), the panel size
// alone, and the rendering at 1 and 2 pixels per point.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/PreviewPanelView.h"
#include "app/stage/ThumbnailGenerator.h"
#include "bench/NotesDesktop.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace ui = platform::ui;
using vistrel::WindowInfo;

constexpr int kCards = 12;
constexpr int kCacheEntries = 1000;

// A small frame that is not one flat colour (a blank one is not stored).
cf::ImageRef smallFrame() {
    std::vector<std::uint8_t> bytes(16 * 12 * 4, 40);
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    bytes[0] = bytes[1] = bytes[2] = 255;
    return cf::Image::create(16, 12, 16 * 4, std::move(bytes));
}

struct Panel : bench::NotesDesktop {
    std::vector<WindowInfo> windows;
    platform::appkit::NSRunningApplicationRef app;
    ui::ViewHost host;

    Panel() {
        world.stageManager().setEnabled(true);
        for (int i = 0; i < kCards; ++i) {
            const double w = 600 + 60 * (i % 5), h = 400 + 50 * (i % 3);
            windows.push_back(
                openWindow({.title = "Document " + std::to_string(i + 1) + " with a longer title",
                            .frame = cg::CGRectMake(40 + 10 * i, 60 + 10 * i, w, h),
                            .isActive = i == 0}));
        }
        world.activate(notes);
        app = application();
        auto& cache = vistrel::ThumbnailGenerator::shared()->frameCache();
        const auto frame = smallFrame();
        for (int i = 0; i < kCacheEntries; ++i) {
            (void)cache.storeFrame(
                frame, {notes + 1 + i % 7, static_cast<cg::CGWindowID>(10000 + i)}, {800, 500});
        }
        host.setRoot(view());
        host.setFrame({{0, 0}, vistrel::PreviewPanelController(settings).panelSize(windows)});
        // The cards' first answers: every card shows its window's image.
        runtime.advance(std::chrono::milliseconds(100));
        host.rebuildIfNeeded();
    }
    ui::View view() {
        return ui::component(vistrel::PreviewPanelView{app, windows, {}, {}, {}, &settings});
    }
};

void BM_PanelRebuildAndLayout(benchmark::State& state) {
    Panel panel;
    for (auto _ : state) {
        panel.host.setRoot(panel.view());  // what the controller does on a refresh
        benchmark::DoNotOptimize(panel.host.rootElement());
    }
    ui::Inspector inspector(panel.host);
    state.counters["views"] = static_cast<double>(inspector.count());
    state.counters["images"] = static_cast<double>(inspector.findAll("card.image").size());
}
BENCHMARK(BM_PanelRebuildAndLayout)->Unit(benchmark::kMicrosecond);

void BM_PanelSize(benchmark::State& state) {
    Panel panel;
    const vistrel::PreviewPanelController controller(panel.settings);
    for (auto _ : state) benchmark::DoNotOptimize(controller.panelSize(panel.windows));
}
BENCHMARK(BM_PanelSize)->Unit(benchmark::kMicrosecond);

void BM_PanelRender(benchmark::State& state) {
    Panel panel;
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(panel.host.render(scale));
}
BENCHMARK(BM_PanelRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
