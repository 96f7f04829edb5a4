// The script of desktop changes for the demo's live part, played in the simulated machine while
// the live report (FacadeReport.h) follows the desktop through the library: the Dock gains its
// items, Mail gains a badge of 3, a window opens and is closed through the library, and an
// application that ignores the first request to quit is quit, then forced.
#pragma once

#include <string>

#include "platform/runtime/Task.h"
#include "sim/World.h"

namespace demo {

// Plays the script on the main queue and answers the live report's timeline.
platform::runtime::Task<std::string> facadeDemo(sim::World& world);

}  // namespace demo
