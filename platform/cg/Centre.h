// The centre of a rectangle: where the demo's and the tests' person points at a view, a tile or
// a window. One helper, so that every pointer lands on the same point of the same rectangle.
#pragma once

#include "platform/cg/CGGeometry.h"

namespace platform::cg {

// The point halfway across and halfway down `rect` (its origin plus half its size).
inline constexpr CGPoint centre(const CGRect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

}  // namespace platform::cg
