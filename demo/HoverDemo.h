// The hover pipeline on the simulated desktop: Stage Manager is turned on, the strip (its tiles
// and their windows) is shown, and a script of pointer moves runs on the virtual clock: resting
// on a tile, crossing two tiles quickly, onto and off a tile. The application's pointer monitor
// reports each hover (group key and frame) and each hover end with its virtual time; the
// number of hit tests made ends the report. Runs on the deterministic scheduler of its own.
#pragma once

#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

SceneOutput hoverDemo(sim::World& world);

}  // namespace demo
