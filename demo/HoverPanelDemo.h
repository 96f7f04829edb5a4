// The hover road as the application's bootstrap runs it: the library tracking, the process's
// thumbnail generator and the stage panel coordinator started, the group's application brought
// to the front once (its frames go to the frame cache) and back into the strip, and the pointer
// resting on the group's tile. Pictures in <out>/snapshots/hover-*.png: before, mid fade-in, the
// panel beside the tile (its cards' first answers come at once) and a while later, after a
// window of the group closed, beside a tile on the right edge (the panel on its left) and after the
// hover ended. The report gives, with virtual times, the hover reports, the loads, the shows, the
// panel's alpha at each picture, the window events, the refreshes (rebuilt, the origin kept or
// moved) and the hides. Runs on a deterministic scheduler of its own and puts the strip back as it
// found it.
#pragma once

#include <filesystem>
#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

SceneOutput hoverPanelDemo(sim::World& world, const std::filesystem::path& out);

}  // namespace demo
