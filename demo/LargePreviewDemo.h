// The large preview on the hover road: with "showFullSizePreview" on, the library tracking, the
// process's thumbnail generator and the stage panel coordinator started as the bootstrap starts
// them, the group's application brought to the front once (its frames go to the frame cache)
// and back into the strip, a person resting on the group's tile until the panel shows, then
// 0.5 s on one card: the window's image is laid exactly over the window's frame, under the
// panel, and captured again once a second; then off the card, and the large preview fades out.
// Pictures in <out>/snapshots/large-preview-*.png: on the card and off it. The report gives,
// with virtual times, each capture of the window, each presentation (the large panel's frame in
// global points beside the window's own) and the fades. Runs on a deterministic scheduler of its
// own and puts the machine back as it found it.
#pragma once

#include <filesystem>
#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

SceneOutput largePreviewDemo(sim::World& world, const std::filesystem::path& out);

}  // namespace demo
