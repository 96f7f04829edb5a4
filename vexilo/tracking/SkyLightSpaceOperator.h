// A private window-server Space for the lock-screen overlay (OverlayManager.h): one Space,
// created on first need through the SkyLight functions (SkyLight.h), set to the absolute level
// 400, shown, and kept for the rest of the process; every overlay window shown is moved into
// it. A missing framework or SLSSpaceCreate, or a Space id of 0, is logged as an error and
// leaves the window where it is; the next call tries again. A missing level, show or add
// function is skipped without a word.
//
// Beside it, seven stateless window-server and accessibility utilities for embedding code; the
// library does not call them.
//
// Main thread only: nothing here is locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXValue.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindow.h"
#include "vexilo/discovery/SkyLight.h"

namespace vexilo {

class SkyLightSpaceOperator {
  public:
    using CGSSpaceID = platform::skylight::CGSSpaceID;

    // The level the Space is set to.
    static constexpr std::int32_t kOverlaySpaceLevel = 400;

    // The process's operator (over the process's SkyLight loader), created on first use by a
    // thread-safe initialiser and never destroyed.
    static SkyLightSpaceOperator& shared();
    // An operator over `loader` (tests give their own); takes the main connection id now.
    explicit SkyLightSpaceOperator(PrivateFrameworkBridge& loader);
    SkyLightSpaceOperator(const SkyLightSpaceOperator&) = delete;
    SkyLightSpaceOperator& operator=(const SkyLightSpaceOperator&) = delete;

    // The private Space, created (levelled and shown) when there is none yet; absent when it
    // cannot be created.
    std::optional<CGSSpaceID> ensureOverlaySpace();
    // Moves `window` into the private Space, creating it first when needed; does nothing more
    // than log when the Space cannot be created.
    void moveWindowToOverlaySpace(platform::cg::CGWindowID window);

    platform::cg::CGSConnectionID connection() const { return connection_; }
    std::optional<CGSSpaceID> spaceID() const { return spaceID_; }

  private:
    PrivateFrameworkBridge& loader_;
    const platform::cg::CGSConnectionID connection_;
    std::optional<CGSSpaceID> spaceID_;
};

// The utilities; each asks the main connection id afresh.

// Whether the window's level (0 when the window server does not answer) is at least the normal
// window level.
bool isAtOrAboveNormalLevel(platform::cg::CGWindowID window);
// The window's level; 0 when the window server does not answer.
std::int32_t windowLevelOfWindow(platform::cg::CGWindowID window);
// The Spaces of the window, in the window server's order; empty when it does not answer.
std::vector<SpaceID> spacesOfWindow(platform::cg::CGWindowID window);
// The window server's title of the window, or absent.
std::optional<std::string> windowTitleOfWindow(platform::cg::CGWindowID window);
// Accessibility values of a point, a size and a rectangle; null when none can be made.
platform::ax::AXValueRef makeAXPointValue(double x, double y);
platform::ax::AXValueRef makeAXSizeValue(double width, double height);
platform::ax::AXValueRef makeAXRectValue(double x, double y, double width, double height);

}  // namespace vexilo
