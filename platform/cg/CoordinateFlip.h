// The one flip between the two coordinate systems of the desktop: global coordinates (origin at
// the top left of the primary screen, y down) and screen coordinates (origin at the bottom left,
// y up). Mirroring y about the height of the primary screen takes either system to the other, so
// the flip is its own inverse. Which height to mirror about is the caller's rule
// (platform/appkit/ScreenCoordinates.h names the rules the application uses).
#pragma once

#include "platform/cg/CGGeometry.h"

namespace platform::cg {

// `point` in the other system, mirrored about `height`.
inline constexpr CGPoint flip(CGPoint point, CGFloat height) { return {point.x, height - point.y}; }

// `rect` in the other system: the same area, its origin moved to the other corner.
inline constexpr CGRect flip(CGRect rect, CGFloat height) {
    return {{rect.origin.x, height - rect.origin.y - rect.size.height}, rect.size};
}

// A distance `delta` (how far a drag went) in the other system: y reversed. It does not depend
// on where the origins lie, so it needs no height.
inline constexpr CGPoint flipDelta(CGPoint delta) { return {delta.x, -delta.y}; }

}  // namespace platform::cg
