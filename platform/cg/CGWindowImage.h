// The window server's public capture of windows into one image, one pixel per point with the
// nominal-resolution option. Forwards to the installed window-server backend; with none
// installed, or when the window server refuses, it gives no image.
#pragma once

#include <cstdint>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindowList.h"

namespace platform::cg {

using CGWindowImageOption = std::uint32_t;
inline constexpr CGWindowImageOption kCGWindowImageDefault = 0;
inline constexpr CGWindowImageOption kCGWindowImageBoundsIgnoreFraming = 1 << 0;
inline constexpr CGWindowImageOption kCGWindowImageShouldBeOpaque = 1 << 1;
inline constexpr CGWindowImageOption kCGWindowImageOnlyShadows = 1 << 2;
inline constexpr CGWindowImageOption kCGWindowImageBestResolution = 1 << 3;
inline constexpr CGWindowImageOption kCGWindowImageNominalResolution = 1 << 4;

// The image of the windows chosen by `listOption` and `windowID` within `screenBounds`
// (CGRectNull: the bounds of the chosen windows themselves); null when there is none.
cf::CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption,
                                       CGWindowID windowID, CGWindowImageOption imageOption);

}  // namespace platform::cg
