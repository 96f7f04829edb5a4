// The preview panel on the simulated desktop: the windows of a Stage Manager group (an
// application of the scene's own with five windows) as the real panel view in a panel of the
// controller's size beside the group's tile, its cards asking the thumbnail generator for their
// images in virtual time. The group's application is brought
// to the front first, so that the frame cache holds its frames when it is back in the strip.
// Pictures in <out>/snapshots/: the group in each of the four themes, a minimised window, one on
// another Space and one held off stage (spinner, then its placeholder), a hovered card in each
// button style, and a tile on the right edge with the panel on its left. The report lists each
// card's requests and what it showed after each answer, with their virtual times, and each
// panel's size and origin. Runs on a deterministic scheduler of its own; it puts the machine
// back as it found it (strip side, Stage Manager, the windows it minimised or moved; its
// application quits).
#pragma once

#include <filesystem>
#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

SceneOutput panelDemo(sim::World& world, const std::filesystem::path& out);

}  // namespace demo
