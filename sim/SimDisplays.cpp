/*
 * Connects the World's display list to the CoreGraphics display backend. installInto registers a
 * SimDisplays over the World. displaysWithRect answers CGGetDisplaysWithRect under the World's
 * lock and journals the call. setDisplays replaces the list and then rebuilds the application
 * framework's screens.
 */
#include "sim/SimDisplays.h"

#include <utility>

#include "platform/appkit/NSScreen.h"
#include "sim/Installation.h"
#include "sim/World.h"

namespace sim {

namespace cg = platform::cg;

void SimDisplays::installInto(World& world, Installation& installation) {
    installation.put(std::make_shared<SimDisplays>(world), cg::installDisplayBackend,
                     cg::installedDisplayBackend);
}

cg::CGError SimDisplays::displaysWithRect(const CGRect& rect,
                                          std::vector<cg::CGDirectDisplayID>& out) {
    std::lock_guard lock(world_.mutex_);
    // Matching displays are appended in kernel order without clearing out. The result is success
    // even when no display intersects the rectangle.
    for (const DisplayState& display : world_.displays_) {
        if (cg::CGRectIntersectsRect(display.frame, rect)) out.push_back(display.id);
    }
    world_.record({"cg", "CGGetDisplaysWithRect", 0, "", std::nullopt, cg::describe(rect),
                   cg::kCGErrorSuccess});
    return cg::kCGErrorSuccess;
}

// The World's verbs for it.

void World::setDisplays(const std::vector<CGRect>& frames) {
    {
        std::lock_guard lock(mutex_);
        displays_.clear();
        for (const CGRect& frame : frames) {
            // IDs follow the order of the frames, starting at 1, so the first frame becomes
            // display 1, the main one. An empty list leaves no displays at all.
            displays_.push_back({static_cast<cg::CGDirectDisplayID>(displays_.size() + 1), frame});
        }
    }
    // The screens of the application framework are made from the displays.
    platform::appkit::screensDidChange();
}

std::vector<DisplayState> World::displays() const {
    std::lock_guard lock(mutex_);
    return displays_;
}

}  // namespace sim
