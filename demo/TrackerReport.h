// The window tracker following a live desktop: the tracker starts on the simulated machine, a
// script of desktop changes runs in virtual time (a window opened, moved, retitled and
// minimised, an application hidden and shown, a launch, a machine sleep, a burst of closed
// windows and a quit), every window event is printed as it is published, and at the end the
// store is shown beside a fresh discovery of the machine, with the verdict.
#pragma once

#include <string>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Task.h"

namespace sim {
class World;
}

namespace demo {

// The world must outlive the task; its verbs drive the script. The machine sleeps for
// `machineSleep` (on real threads the simulated sleep takes that long).
platform::runtime::Task<std::string> trackerReport(sim::World& world,
                                                   platform::runtime::Duration machineSleep,
                                                   bool realtime = false);

}  // namespace demo
