// The hit test of the Stage Manager strip: the tile under a point, recognised as a button of
// the system's window-manager process carrying a non-empty list of window numbers. Uses no
// shared state; runs on any thread (here on a background worker), blocking in accessibility
// calls that the process-wide messaging time-out bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/cg/CGGeometry.h"

namespace vistrel {

struct StageManagerHoverDetector {
    // One tile: its frame (global, origin at the top left, in points) and its window numbers in
    // the order of its "AXWindowsIDs", never empty. Equal when the frames are exactly equal and
    // the ids are the same in the same order.
    struct Group {
        platform::cg::CGRect frame;
        std::vector<std::uint32_t> windowIDs;
        friend bool operator==(const Group&, const Group&) = default;
    };

    // The tile at (x, y) (global, origin at the top left), or nothing for any other element, no
    // element, or any failure. The ids are not checked against the window server.
    static std::optional<Group> groupAtPoint(double x, double y);
};

}  // namespace vistrel
