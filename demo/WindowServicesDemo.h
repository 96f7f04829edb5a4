// The application's window services on the simulated desktop: each tile of the Stage Manager
// strip, found by the application's hit test at the tile's centre, becomes its window list
// (id, title, active, on another Space, minimised); then a window on another Space and a
// minimised one are brought to the front through focusWindow, and once more through the
// fallback alone (as when the library's focus fails), each with the journal of the platform
// calls it took. The window records come from the library's discovery and store. Runs on a
// deterministic scheduler of its own.
#pragma once

#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

// Expects Stage Manager on.
SceneOutput windowServicesDemo(sim::World& world);

}  // namespace demo
