// The demo's lock-screen scene: an embedding application pins a small overlay "lock screen
// only" through the library's overlay manager; the simulated session locks (the overlay shows
// over the lock screen), a screensaver stops while the session is still locked (the overlay
// stays), and the session unlocks (the overlay hides). Pictures of each step go to
// `out/snapshots/`; a picture that cannot be written fails the scene. Runs on the deterministic
// scheduler, from its driving thread.
#pragma once

#include <filesystem>
#include <string>

#include "demo/Scene.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace demo {

// Runs the scene against `world` and answers its report.
SceneOutput runLockScreenScene(sim::World& world, platform::runtime::DeterministicRuntime& runtime,
                               const std::filesystem::path& out);

}  // namespace demo
