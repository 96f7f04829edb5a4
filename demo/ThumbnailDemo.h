// The thumbnail generator and its frame cache on the simulated desktop: each window of the
// first Stage Manager tile captured through the generator, the thumbnails written as PNG files;
// one off-stage case (the window measured full size, captured tile-sized, answered from the
// frame cache filled while it was on stage); and the cache's entries and cost. A thumbnail that
// cannot be written fails the scene. Runs on a deterministic scheduler of its own.
#pragma once

#include <filesystem>
#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

// Expects Stage Manager on with at least one tile.
SceneOutput thumbnailDemo(sim::World& world, const std::filesystem::path& out);

}  // namespace demo
