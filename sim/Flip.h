// The one conversion between the machine's global coordinates (points, origin at the top left of
// the main display, y down) and the framework's screen coordinates (origin at the bottom left of
// the main display, y up). The conversion is its own inverse.
#pragma once

#include "platform/cg/CGGeometry.h"

namespace sim {

// `p` in the other system, for a main display `height` points high.
inline platform::cg::CGPoint flip(platform::cg::CGPoint p, double height) {
    return {p.x, height - p.y};
}

// `r` in the other system: the same rectangle, its origin at the other corner.
inline platform::cg::CGRect flip(platform::cg::CGRect r, double height) {
    return {{r.origin.x, height - r.origin.y - r.size.height}, r.size};
}

}  // namespace sim
