// The window server's public window list: one loosely typed entry per window, keyed by the
// kCGWindow... names, so that callers test each key for presence and type as they must on the
// platform. The call forwards to the installed window-server backend; with none installed it
// answers no list, as when the window server cannot be reached.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cf/Array.h"
#include "platform/cg/CGWindow.h"

namespace platform::cg {

using CGWindowListOption = std::uint32_t;

inline constexpr CGWindowListOption kCGWindowListOptionAll = 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1 << 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenAboveWindow = 1 << 1;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenBelowWindow = 1 << 2;
inline constexpr CGWindowListOption kCGWindowListOptionIncludingWindow = 1 << 3;
inline constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 1 << 4;

// Keys of a window-list entry, and of its bounds dictionary.
inline constexpr std::string_view kCGWindowNumber = "kCGWindowNumber";
inline constexpr std::string_view kCGWindowName = "kCGWindowName";
inline constexpr std::string_view kCGWindowBounds = "kCGWindowBounds";
inline constexpr std::string_view kCGWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr std::string_view kCGWindowOwnerName = "kCGWindowOwnerName";
inline constexpr std::string_view kCGWindowLayer = "kCGWindowLayer";
inline constexpr std::string_view kCGWindowAlpha = "kCGWindowAlpha";
inline constexpr std::string_view kCGWindowIsOnscreen = "kCGWindowIsOnscreen";
inline constexpr std::string_view kCGWindowBoundsX = "X";
inline constexpr std::string_view kCGWindowBoundsY = "Y";
inline constexpr std::string_view kCGWindowBoundsWidth = "Width";
inline constexpr std::string_view kCGWindowBoundsHeight = "Height";

// The windows chosen by `option` (relative to `relativeToWindow` for the options that take
// one), front to back, each a dictionary; null when the window server does not answer.
cf::ArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

}  // namespace platform::cg
