// What a person does to windows through the preview panel's cards: the panel shows the three
// windows of an application of the scene's own while another application is in front, and the
// person, through the machine's input, swipes on the trackpad over a card (the sum of the
// deltas negative: the window is minimised, its card dimmed with the badge; positive: it is
// restored and the application that was in front is brought back), zooms a window twice with
// its card's button (to the screen's visible frame, then back), and closes a window that it
// minimised first with the card's button (the card goes with the next refresh). Pictures in
// <out>/snapshots/actions-*.png after each action. The report gives, with virtual times, each
// accessibility write, close press, front-process call, refresh and capture. Runs with Stage
// Manager off, so that the windows show on the desktop and not in the strip, on a deterministic
// scheduler of its own; it puts Stage Manager back and quits its applications. A picture that
// cannot be written fails the scene.
#pragma once

#include <filesystem>
#include <string>

#include "demo/Scene.h"

namespace sim {
class World;
}

namespace demo {

SceneOutput cardActionsDemo(sim::World& world, const std::filesystem::path& out);

}  // namespace demo
