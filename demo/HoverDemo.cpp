#include "demo/HoverDemo.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/stage/StageMouseMonitor.h"
#include "demo/DemoRecords.h"
#include "demo/TextTable.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace demo {

namespace cg = platform::cg;
using namespace std::chrono_literals;
using vistrel::StageMouseMonitor;

namespace {

std::string seconds(platform::runtime::Duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
    return text;
}

std::string strip(sim::World& world, const std::vector<sim::StageTile>& tiles) {
    TextTable table({"tile", "application", "frame", "windows"});
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        std::string windows;
        for (auto id : tiles[i].windows) {
            const auto window = world.window(id);
            if (!windows.empty()) windows += ", ";
            windows += std::to_string(id) + " \"" + window->title.value_or("") + "\"";
        }
        table.addRow({std::to_string(i + 1), world.process(tiles[i].application)->name,
                      cg::describe(tiles[i].frame), windows});
    }
    return table.render("  ");
}

}  // namespace

std::string hoverDemo(sim::World& world) {
    platform::runtime::DeterministicRuntime runtime;
    const auto start = runtime.now();
    world.stageManager().setEnabled(true);
    const auto tiles = world.stageManager().tiles();
    std::string text =
        "Stage Manager strip (" + std::to_string(tiles.size()) + " tiles):\n" + strip(world, tiles);
    if (tiles.size() < 3) return text + "Hover pipeline: needs three tiles\n";

    // The system side: the application's pointer monitor over its shared settings.
    std::string timeline;
    auto stamp = [&] { return "  +" + seconds(runtime.now() - start) + "  "; };
    auto monitor = StageMouseMonitor::create();
    monitor->onStageGroupHovered = [&](const std::optional<StageMouseMonitor::Group>& group) {
        timeline += stamp() + "hover report: group " + StageMouseMonitor::groupKey(*group) +
                    ", frame " + cg::describe(group->frame) + "\n";
    };
    monitor->onHoverEnded = [&] { timeline += stamp() + "hover end\n"; };
    monitor->onPermissionError = [&] { timeline += stamp() + "permission error\n"; };
    monitor->start();

    // The script: the machine's pointer, moved on the virtual clock.
    auto move = [&](cg::CGPoint p, const std::string& what) {
        timeline += stamp() + "pointer " + what + " " + cg::describe(p) + "\n";
        world.input().movePointer(p);
        runtime.runUntilIdle();
    };
    const cg::CGPoint away{700, 500};
    move(centre(tiles[0].frame), "rests on tile 1 at");
    runtime.advance(600ms);
    move(centre(tiles[1].frame), "crosses tile 2 at");
    runtime.advance(30ms);
    move(centre(tiles[2].frame), "crosses tile 3 at");
    runtime.advance(30ms);
    move(away, "leaves the strip to");
    runtime.advance(600ms);
    move(centre(tiles[2].frame), "moves onto tile 3 at");
    runtime.advance(50ms);
    move(away, "moves off again to");
    runtime.advance(600ms);
    monitor->stop();

    int hitTests = 0;
    for (const auto& entry : world.journal()) {
        hitTests += entry.call == "AXUIElementCopyElementAtPosition";
    }
    return text + "\nHover pipeline (virtual time):\n" + timeline +
           "Hit tests made: " + std::to_string(hitTests) + "\n";
}

}  // namespace demo
