// The machine's global coordinates (points, origin at the top left of the main display, y down)
// and the framework's screen coordinates (origin at the bottom left of the main display, y up)
// are turned into each other by the platform's one flip (platform/cg/CoordinateFlip.h), about
// the main display's height; the machine's areas call it as sim::flip.
#pragma once

#include "platform/cg/CoordinateFlip.h"

namespace sim {

using platform::cg::flip;

}  // namespace sim
