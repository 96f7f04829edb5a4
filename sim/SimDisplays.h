// The displays of the simulated machine as the kernel holds them: each a frame in the global
// coordinate space (origin at the top left), numbered from 1 in the kernel's display order; the
// first is the main display. The verbs and backends are the displays area's
// (displays/Displays.h).
#pragma once

#include "platform/cg/CGDisplay.h"
#include "platform/cg/CGGeometry.h"

namespace sim {

struct DisplayState {
    platform::cg::CGDirectDisplayID id = 0;
    platform::cg::CGRect frame{};
    friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

// The menu bar along the top of every display, in points: the screens' visible frames leave it
// out, and the desktop picture draws it.
inline constexpr double kMenuBarHeight = 24;

// The display every World starts with.
inline constexpr platform::cg::CGRect kDefaultDisplayFrame =
    platform::cg::CGRectMake(0, 0, 1512, 982);

}  // namespace sim
