// The window server's window numbers. The window-list calls join this header as the window
// server's stand-in grows.
#pragma once

#include <cstdint>

namespace platform::cg {

// A window-server window number; the same number the accessibility interface's get-window
// call gives for a window element.
using CGWindowID = std::uint32_t;
inline constexpr CGWindowID kCGNullWindowID = 0;

}  // namespace platform::cg
