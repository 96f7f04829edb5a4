/*
 * Creates and caches one private window-server Space for the overlay and moves windows into it,
 * using function pointers the loader provides after load. Beside it are free functions that query
 * a window's level, Spaces and title on the main connection, and build accessibility point, size
 * and rectangle values.
 */
#include "vexilo/tracking/SkyLightSpaceOperator.h"

#include <array>

#include "platform/cg/CGWindowLevel.h"
#include "platform/runtime/ProcessContext.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace vexilo {

namespace ax = platform::ax;
namespace cg = platform::cg;

SkyLightSpaceOperator& SkyLightSpaceOperator::shared() {
    static constinit const platform::runtime::ContextSlot<SkyLightSpaceOperator> slot{[] {
        return std::shared_ptr<SkyLightSpaceOperator>(
            new SkyLightSpaceOperator(PrivateFrameworkBridge::shared()));
    }};
    return slot.get();
}

SkyLightSpaceOperator::SkyLightSpaceOperator(PrivateFrameworkBridge& loader)
    : loader_(loader), connection_(cg::CGSMainConnectionID()) {}

std::optional<SkyLightSpaceOperator::CGSSpaceID> SkyLightSpaceOperator::ensureOverlaySpace() {
    // Once a Space exists it is returned without touching the loader, so creating, levelling and
    // showing happen once per operator.
    if (spaceID_) return spaceID_;
    loader_.load();
    CGSSpaceID space = 0;
    // The table entry may be null; space then stays 0 and the failure branch below runs.
    if (auto create = loader_.table().spaceCreate) space = create(connection_, 1, nullptr);
    // spaceID_ is left empty, so the next call tries to create the Space again.
    if (space == 0) {
        Logger::error("SkyLightSpace: failed to create space");
        return std::nullopt;
    }
    // load runs again before this table read. A missing level function skips levelling, and its
    // result is discarded.
    loader_.load();
    if (auto setLevel = loader_.table().spaceSetAbsoluteLevel) {
        (void)setLevel(connection_, space, kOverlaySpaceLevel);
    }
    // The show and add calls take SpaceID values, so the CGS id is converted.
    const std::array<SpaceID, 1> shown = {static_cast<SpaceID>(space)};
    loader_.showSpaces(connection_, shown);
    // Stored only after showing, so the early return above never hands back a Space that skipped
    // these steps.
    spaceID_ = space;
    Logger::info("SkyLightSpace: created space " + std::to_string(space) + " at level " +
                 std::to_string(kOverlaySpaceLevel));
    return spaceID_;
}

void SkyLightSpaceOperator::moveWindowToOverlaySpace(cg::CGWindowID window) {
    const std::optional<CGSSpaceID> space = ensureOverlaySpace();
    if (!space) return;
    const std::array<cg::CGWindowID, 1> windows = {window};
    loader_.addWindowsToSpace(connection_, static_cast<SpaceID>(*space), windows);
    Logger::debug("SkyLightSpace: moved window " + std::to_string(window) + " to space " +
                  std::to_string(*space));
}

bool isAtOrAboveNormalLevel(cg::CGWindowID window) {
    return windowLevelOfWindow(window) >= cg::CGWindowLevelForKey(cg::kCGNormalWindowLevelKey);
}

std::int32_t windowLevelOfWindow(cg::CGWindowID window) {
    return windowLevel(mainConnectionID(), window);
}

std::vector<SpaceID> spacesOfWindow(cg::CGWindowID window) {
    return spacesForWindow(mainConnectionID(), window);
}

std::optional<std::string> windowTitleOfWindow(cg::CGWindowID window) {
    return windowTitleProperty(mainConnectionID(), window);
}

ax::AXValueRef makeAXPointValue(double x, double y) {
    const cg::CGPoint point{x, y};
    // AXValueCreate copies the pointed-to point, so the local may go out of scope after the call.
    return ax::AXValueCreate(ax::kAXValueCGPointType, &point);
}

ax::AXValueRef makeAXSizeValue(double width, double height) {
    const cg::CGSize size{width, height};
    return ax::AXValueCreate(ax::kAXValueCGSizeType, &size);
}

ax::AXValueRef makeAXRectValue(double x, double y, double width, double height) {
    const cg::CGRect rect{{x, y}, {width, height}};
    return ax::AXValueCreate(ax::kAXValueCGRectType, &rect);
}

}  // namespace vexilo
