/*
 * Shows the Stage Manager strip as a table, then replays a scripted pointer path on a
 * deterministic runtime while the application's pointer monitor runs. The monitor's callbacks add
 * stamped lines to a shared `timeline`, and `sim::Person` moves the pointer and advances virtual
 * time. The scene is skipped when the strip has fewer than three tiles. The report ends with the
 * count of hit-test calls in the world's journal.
 */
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
#include "sim/input/Person.h"

namespace demo {

namespace cg = platform::cg;
using namespace std::chrono_literals;
using vistrel::StageMouseMonitor;

namespace {

// For example, 30 ms gives "0.030 s".
std::string seconds(platform::runtime::Duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
    return text;
}

// One row per tile, numbered from 1, listing each window as its id and quoted title,
// comma-separated.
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

SceneOutput hoverDemo(sim::World& world) {
    platform::runtime::DeterministicRuntime runtime;
    // Every stamp is measured from this instant of virtual time.
    const auto start = runtime.now();
    world.stageManager().setEnabled(true);
    const auto tiles = world.stageManager().tiles();
    std::string text = "Stage Manager strip (" + counted(tiles.size(), "tile", "tiles") + "):\n" +
                       strip(world, tiles);
    // The script uses `tiles[0]` to `tiles[2]`, so fewer tiles skip the scene, and the strip table
    // built above is dropped.
    if (tiles.size() < 3) {
        return skipped("the Stage Manager strip has " + counted(tiles.size(), "tile", "tiles") +
                       " (the scene needs three)");
    }

    // The system side: the application's pointer monitor over its shared settings.
    std::string timeline;
    auto stamp = [&] { return "  +" + seconds(runtime.now() - start) + "  "; };
    auto monitor = StageMouseMonitor::create();
    // These callbacks capture `timeline` and `stamp` by reference; `stop()` below ends the reports
    // before those locals go away.
    monitor->onStageGroupHovered = [&](const std::optional<StageMouseMonitor::Group>& group) {
        timeline += stamp() + "hover report: group " + StageMouseMonitor::groupKey(*group) +
                    ", frame " + cg::describe(group->frame) + "\n";
    };
    monitor->onHoverEnded = [&] { timeline += stamp() + "hover end\n"; };
    monitor->onPermissionError = [&] { timeline += stamp() + "permission error\n"; };
    monitor->start();

    // The script: a person's pointer, resting on the virtual clock.
    sim::Person person(world, runtime);
    // Logs the move first, then rests the pointer for `d` of virtual time, so the stamp is when
    // the pointer arrived. The timeline then shows which rests (600 ms, or brief 30–50 ms passes)
    // led to a hover report.
    auto rest = [&](cg::CGPoint p, const std::string& what, platform::runtime::Duration d) {
        timeline += stamp() + "pointer " + what + " " + cg::describe(p) + "\n";
        person.rest(p, d);
    };
    const cg::CGPoint away{700, 500};
    rest(centre(tiles[0].frame), "rests on tile 1 at", 600ms);
    rest(centre(tiles[1].frame), "crosses tile 2 at", 30ms);
    rest(centre(tiles[2].frame), "crosses tile 3 at", 30ms);
    rest(away, "leaves the strip to", 600ms);
    rest(centre(tiles[2].frame), "moves onto tile 3 at", 50ms);
    rest(away, "moves off again to", 600ms);
    monitor->stop();

    // Counts every journal entry whose call is the element-at-position hit test; each comparison
    // adds 1 or 0.
    int hitTests = 0;
    for (const auto& entry : world.journal()) {
        hitTests += entry.call == "AXUIElementCopyElementAtPosition";
    }
    return {text + "\nHover pipeline (virtual time):\n" + timeline +
            "Hit tests made: " + std::to_string(hitTests) + "\n"};
}

}  // namespace demo
