// The script of the demo's live part: desktop changes on the virtual clock, made through the
// simulated machine's verbs while the library's watchers follow them (LiveTimeline.h). Runs on
// the deterministic scheduler, from its driving thread (the main thread).
#pragma once

#include <string>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/World.h"

namespace demo {

// Runs the script against `world` and answers the timeline of the steps and the events.
std::string runLiveDesktop(sim::World& world, platform::runtime::DeterministicRuntime& runtime);

}  // namespace demo
