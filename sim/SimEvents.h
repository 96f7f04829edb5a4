// The pointer, the input events and the screens of the simulated machine. The pointer is a point
// of the global top-left coordinates; moving it or pressing a button posts an event to the main
// queue, for the application's local monitors when the topmost on-screen window under the
// pointer belongs to the World's own application (setOwnApplication) and for its global
// monitors otherwise. NSEvent's mouseLocation is the pointer in screen coordinates (origin at
// the bottom left: y is the first display's height minus y), set at once, so a pointer set
// without an event is what a handler reads. The screens (NSScreen) are the World's displays in
// order, flipped the same way, each with a visible frame 24 points lower for the menu bar; the
// main screen is the first unless set otherwise (or none).
//
// Not simulated: mouse-ups, drags, scroll wheels, keys, event coalescing, the Dock's part of the
// visible frame, and a main screen that follows the key window.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/cg/CGGeometry.h"

namespace sim {

enum class MouseButton { left, right, other };

struct EventsState {
    platform::cg::CGPoint pointer{};
    std::optional<pid_t> ownApplication;
    std::optional<std::size_t> mainScreen = 0;
    int eventsPosted = 0;
};

}  // namespace sim

namespace sim {
class World;
class Installation;
// Puts the screen and preferences backends of `world` in and resets the event
// monitors (again at uninstall).
void installDesktopBackends(World& world, Installation& installation);
}  // namespace sim
