// Cutting one line of outside text (another application's window title, any length) to a card's
// width: the cut alone, and a card title's whole layout and drawing. The goal is a
// 100,000-character title under 50 ms; the floor is one measure of the whole line
// (BM_MeasureLine), which the bisection over its glyph positions must not repeat per step.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/TextTruncation.h"
#include "platform/ui/ViewHost.h"

namespace {

namespace ui = platform::ui;

std::string title(std::size_t length) {
    const std::string words = "Quarterly report – draft (final) ";
    std::string out;
    out.reserve(length);
    while (out.size() < length) out += words[out.size() % words.size()];
    return out;
}

// Another text each round (a character changed), so that the width cache does not answer.
void vary(std::string& line, std::size_t round) {
    line[round % line.size()] = static_cast<char>('a' + (round / line.size()) % 26);
}

void BM_MeasureLine(benchmark::State& state) {
    std::string line = title(static_cast<std::size_t>(state.range(0)));
    const ui::Font font = ui::Font::system(11);
    std::size_t round = 0;
    for (auto _ : state) {
        vary(line, round++);
        benchmark::DoNotOptimize(ui::typeface::width(line, font));
    }
}
BENCHMARK(BM_MeasureLine)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TruncateLine(benchmark::State& state) {
    std::string line = title(static_cast<std::size_t>(state.range(0)));
    const ui::Font font = ui::Font::system(11);
    std::size_t round = 0;
    for (auto _ : state) {
        vary(line, round++);
        benchmark::DoNotOptimize(ui::truncatedLine(line, font, 163));
    }
}
BENCHMARK(BM_TruncateLine)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A card's title: built, laid out and drawn at 2 pixels per point.
void BM_DrawLongTitle(benchmark::State& state) {
    platform::runtime::DeterministicRuntime runtime;
    const std::string line = title(static_cast<std::size_t>(state.range(0)));
    std::size_t round = 0;
    for (auto _ : state) {
        ui::ViewHost host(ui::verbatim(line + std::to_string(round++))
                              .font(ui::Font::system(11))
                              .lineLimit(1)
                              .frame(163, std::nullopt));
        host.setFrame({{0, 0}, {163, 14}});
        benchmark::DoNotOptimize(host.render(2));
    }
}
BENCHMARK(BM_DrawLongTitle)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
