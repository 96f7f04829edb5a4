// The script of the demo's live part: desktop changes on the virtual clock, made through the
// simulated machine's verbs while the library's watchers follow them (LiveTimeline.h), on a
// deterministic scheduler of its own.
#pragma once

#include <string>

#include "sim/World.h"

namespace demo {

// Runs the script against `world` and answers the timeline of the steps and the events.
std::string runLiveDesktop(sim::World& world);

}  // namespace demo
