// The displays area of the simulated machine: the displays (DisplayState, held by the kernel)
// behind CGGetDisplaysWithRect, and the screens of the application framework (NSScreen) made from
// them: the displays in order, flipped to the framework's coordinates (origin at the bottom left
// of the main display, platform/cg/CoordinateFlip.h), each with a visible frame 24 points lower for
// the menu bar; the main screen is the first unless set otherwise (or none). A World starts with
// one main display of 1512 by 982 points at the origin. Journals every display query: area "cg",
// call "CGGetDisplaysWithRect", name the rectangle, result the error.
//
// Not simulated: display modes, mirroring, scaling, displays coming and going while a query
// runs, the Dock's part of the visible frame, and a main screen that follows the key window.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/cg/CGGeometry.h"
#include "sim/Records.h"

namespace sim {

// The menu bar along the top of every display, in points: the screens' visible frames leave it
// out, and the desktop picture draws it.
inline constexpr double kMenuBarHeight = 24;

class Kernel;
class Installation;

class Displays {
  public:
    explicit Displays(Kernel& kernel) : kernel_(kernel) {}
    Displays(const Displays&) = delete;
    Displays& operator=(const Displays&) = delete;

    // Replaced by these frames, numbered from 1 in this order; the first is the main display.
    void setDisplays(const std::vector<platform::cg::CGRect>& frames);
    std::vector<DisplayState> all() const;
    void setMainScreen(std::optional<std::size_t> index);  // into all(); none: no main

    // Puts the display and screen backends in.
    void installInto(Installation& installation);

  private:
    class DisplayBackend;
    class ScreenBackend;

    Kernel& kernel_;
    std::optional<std::size_t> mainScreen_ = 0;  // guarded by the kernel's lock
};

}  // namespace sim
