// The frame of an accessibility element from its "AXPosition" and "AXSize" attributes, in points
// in the accessibility interface's global coordinates (origin at the top left of the primary
// screen). Keeps no state; any thread.
#pragma once

#include <optional>

#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGGeometry.h"

namespace vistrel {

// Nothing when either read fails (the size is not read after a failed position) or either value
// is not an accessibility value; a value of another kind leaves its point or size at zero.
std::optional<platform::cg::CGRect> axFrame(const platform::ax::AXUIElementRef& element);

}  // namespace vistrel
