// The preview panel's grid of 12 cards with their decorations (control buttons on the hovered
// card, the minimised badge, placeholders, images, borders and titles): a rebuild and layout of
// the whole tree (the panel rebuilds on every hover change; the goal is under 1 ms), its
// rendering at 1 and 2 pixels per point, and the inspector's find by tag over the same tree.
// The floor of the rebuild is the layout alone of the same tree (BM_LayoutOnly).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/panel/MinimizedBadge.h"
#include "app/panel/Placeholders.h"
#include "app/panel/WindowControlButtons.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace {

namespace ui = platform::ui;
using vistrel::WindowControlButtonStyle;

// Card content is picked by index % 4. With 12 cards, indices 0, 1, 4, 5, 8 and 9 show a fitted
// image. Indices 2, 6 and 10 show a dimmed image with the minimised badge in the bottom-trailing
// corner, and indices 3, 7 and 11 show the off-stage placeholder for app.
struct Card {
    int index = 0;
    platform::cf::ImageRef image;
    platform::appkit::NSRunningApplicationRef app;
    // Only the hovered card gets the control buttons, an accent border 2 wide instead of 1, and a
    // 1.03 scale. A hover change therefore alters three parts of two cards.
    bool hovered = false;

    ui::View body(ui::BodyContext&) const {
        ui::View content;
        switch (index % 4) {
            case 0:
            case 1:
                content =
                    ui::image(image).resizable().aspectRatio(ui::ContentMode::fit).frame(163, 102);
                break;
            case 2:
                content = ui::zStack(ui::alignment::bottomTrailing,
                                     {ui::image(image).resizable().frame(163, 102).opacity(0.65),
                                      ui::component(vistrel::MinimizedBadge{}).padding(6)});
                break;
            default:
                content = ui::component(vistrel::OffStagePlaceholder{app}).frame(163, 102);
        }
        // When the card is not hovered, controls stays a default-constructed view, yet it is still
        // passed into the zStack below.
        ui::View controls;
        if (hovered) {
            controls =
                ui::vStack(0, ui::HorizontalAlignment::leading,
                           {ui::fixedSpacer(6),
                            ui::hStack(0, ui::VerticalAlignment::center,
                                       {ui::fixedSpacer(6),
                                        ui::component(vistrel::WindowControlButtons{
                                            WindowControlButtonStyle::trafficLight, {}, {}, {}}),
                                        ui::spacer()}),
                            ui::spacer()})
                    .frame(163, 102)
                    .transition(ui::Transition::opacity());
        }
        // The zStack order matters: the faint rounded fill lies at the back, the clipped content
        // sits above it, and the controls lie on top. The border is an overlay, so it draws over
        // all three.
        ui::View stack = ui::zStack(ui::alignment::center,
                                    {ui::Shape::roundedRectangle(8)
                                         .fill(ui::Paint::primary().opacity(0.08))
                                         .frame(163, 102),
                                     content.clipShape(ui::Shape::roundedRectangle(8)), controls})
                             .overlay(ui::Shape::roundedRectangle(8).stroke(
                                 hovered ? ui::Paint::accent() : ui::Paint::primary().opacity(0.18),
                                 hovered ? 2 : 1))
                             .scaleEffect(hovered ? 1.03 : 1.0);
        // The title's tag "card.N.title" is what BM_InspectorFindByTag searches for. It asks for
        // card.11.title, the last of the 12 cards.
        return ui::vStack(4, ui::HorizontalAlignment::center,
                          {stack, ui::verbatim("Window " + std::to_string(index))
                                      .font(ui::Font::system(11))
                                      .lineLimit(1)
                                      .frame(163, std::nullopt)
                                      .tag("card." + std::to_string(index) + ".title")})
            .onHover([](bool) {})
            .onTapGesture([] {});
    }
};

// Every benchmark builds its own Grid, so each gets a fresh runtime and host.
struct Grid {
    platform::runtime::DeterministicRuntime runtime;
    platform::cf::ImageRef image = platform::cf::Image::filled(320, 200, {180, 120, 60, 255});
    platform::appkit::NSRunningApplicationRef app =
        std::make_shared<const platform::appkit::NSRunningApplication>(
            platform::appkit::NSRunningApplication::Token{}, 501, "com.example.notes", "Notes",
            platform::appkit::NSApplicationActivationPolicyRegular,
            platform::cf::Image::filled(128, 128, {50, 160, 60, 255}));
    // Members initialise in declaration order, so image and app already exist when view(3) builds
    // the first tree. Moving host above them would make view read unset members.
    ui::ViewHost host{view(3)};

    ui::View view(int hovered) const {
        std::vector<ui::View> cards;
        for (int i = 0; i < 12; ++i)
            cards.push_back(ui::component(Card{i, image, app, i == hovered}).id(i));
        return ui::grid(std::vector<ui::GridColumn>(4, ui::GridColumn::fixed(163)), 12, 12, cards)
            .padding(12)
            .background(ui::Shape::roundedRectangle(12).fill(ui::Material::ultraThin));
    }
    // Setting the frame and rebuilding here means every benchmark starts from a tree that is
    // already laid out.
    Grid() {
        host.setFrame({{0, 0}, {748, 430}});
        host.rebuildIfNeeded();
    }
};

void BM_RebuildAndLayout(benchmark::State& state) {
    Grid grid;
    int hovered = 0;
    // hovered++ % 12 walks the hover over cards 0 to 11. Construction used card 3 and the loop
    // starts at 0, so even the first iteration is a real hover change.
    for (auto _ : state) {
        grid.host.setRoot(
            grid.view(hovered++ % 12));  // a hover change: a new tree, rebuilt and laid out
    }
    // The counter is read after the loop, so it counts the views of the last tree built.
    state.counters["views"] = static_cast<double>(ui::Inspector(grid.host).count());
}
BENCHMARK(BM_RebuildAndLayout)->Unit(benchmark::kMicrosecond);

void BM_LayoutOnly(benchmark::State& state) {
    Grid grid;
    int round = 0;
    for (auto _ : state) {
        // The height alternates between 430 and 431, so each iteration is a new size. The host
        // must lay the tree out again without building a new one.
        grid.host.setFrame({{0, 0}, {748, 430.0 + (round++ % 2)}});  // a new size lays out again
        benchmark::DoNotOptimize(grid.host.rootElement());
    }
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMicrosecond);

void BM_Render(benchmark::State& state) {
    Grid grid;
    // The scale comes from the registered argument, 1 or 2 pixels per point.
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(grid.host.render(scale));
}
BENCHMARK(BM_Render)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BuildLayoutRender(benchmark::State& state) {
    Grid grid;
    const double scale = static_cast<double>(state.range(0));
    int hovered = 0;
    for (auto _ : state) {
        // The same hover cycle as BM_RebuildAndLayout, so this measures the rebuild plus one
        // render of the new tree.
        grid.host.setRoot(grid.view(hovered++ % 12));
        benchmark::DoNotOptimize(grid.host.render(scale));
    }
}
BENCHMARK(BM_BuildLayoutRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_InspectorFindByTag(benchmark::State& state) {
    Grid grid;
    // A new Inspector is made on every iteration, so its construction counts in the time as well
    // as the search.
    for (auto _ : state) benchmark::DoNotOptimize(ui::Inspector(grid.host).find("card.11.title"));
}
BENCHMARK(BM_InspectorFindByTag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
