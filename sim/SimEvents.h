// The screens of the simulated machine and the application it stands for. The screens
// (NSScreen) are the World's displays in order, flipped to the framework's coordinates (origin
// at the bottom left of the main display, Flip.h), each with a visible frame 24 points lower for
// the menu bar; the main screen is the first unless set otherwise (or none). The pointer and
// the input events are the input area's (sim/input/Input.h).
//
// Not simulated: the Dock's part of the visible frame, and a main screen that follows the key
// window.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/cg/CGGeometry.h"

namespace sim {

struct EventsState {
    std::optional<pid_t> ownApplication;
    std::optional<std::size_t> mainScreen = 0;
};

}  // namespace sim

namespace sim {
class World;
class Installation;
// Puts the screen backend of `world` in and resets the event
// monitors (again at uninstall).
void installDesktopBackends(World& world, Installation& installation);
}  // namespace sim
