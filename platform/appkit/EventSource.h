// The machine's side of the event monitors (NSEvent.h): where the simulated machine puts the
// pointer, delivers an event to the global or the local monitors, and refuses global monitors.
// A host calls these; the application never does.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/appkit/NSEvent.h"

namespace platform::appkit::events {

enum class Route {
    global,  // an event sent to another application
    local,   // an event sent to one of this application's windows
};

// Moves the pointer (screen coordinates, origin at the bottom left); any thread.
void setMouseLocation(NSPoint location);
// While false, addGlobalMonitorForEventsMatchingMask answers nothing. True at start.
void setGlobalMonitorsAllowed(bool allowed);
// Runs the monitors of `route` whose mask has the event's type, in the order they were
// installed, on the calling thread (the main thread). A local monitor that consumes the event
// ends its delivery. Answers the number of handlers that ran.
std::size_t deliver(const NSEvent& event, Route route);
// Runs the local monitors whose mask has the event's type, in the order they were installed;
// answers the event as the last of them passed it on (for the window), or nothing when one
// consumed it. Sets `ran` to the number of handlers that ran.
std::optional<NSEvent> deliverLocal(const NSEvent& event, std::size_t& ran);
// The monitors installed now on `route`.
std::size_t installedMonitorCount(Route route);

}  // namespace platform::appkit::events
