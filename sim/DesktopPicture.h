// The picture of the whole desktop of the simulated machine, as a person would see the main
// display: the wallpaper, the menu bar, the applications' windows that show (back to front,
// with their drawn contents and shadows), the Stage Manager strip (over the stage's windows,
// under every higher level), the
// application's own windows and panels composed by level and alpha (their materials blur what
// the picture holds behind them), and the pointer; at `scale` pixels per point. The windows of
// the strip's groups are drawn in the strip only, not on the stage. Draws the own windows by
// asking them for their contents, so it is called on the main thread. While the session's
// screen is locked (sim/session/Session.h) it shows the lock screen over the wallpaper instead of
// the strip, the windows and the menu bar, and over it only the own windows that may show without
// login.
//
// Not simulated: other displays, the Dock, full-screen windows (the picture leaves them out: on
// the platform they have a Space of their own), and the strip's own animation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "sim/World.h"

namespace sim {

// One tile of the Stage Manager strip: where it lies (global coordinates, points) and the
// windows of its group, front first.
struct StripTile {
    platform::cg::CGRect frame{};
    std::vector<platform::cg::CGWindowID> windows;
};

struct DesktopPictureOptions {
    double scale = 1;  // pixels per point, 1 to 4
    std::optional<platform::cg::CGPoint> pointer;
    std::vector<StripTile> strip;
    std::string clock = "Mon 9:41";  // the menu bar's clock text
};

// The main display's picture; null when the display has no pixels.
platform::cf::ImageRef drawDesktop(const World& world, const DesktopPictureOptions& options = {});


}  // namespace sim
