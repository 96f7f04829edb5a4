// The displays of the simulated machine: each a frame in the global coordinate space (origin at
// the top left), numbered from 1 in the World's display order; the first is the main display.
// A World starts with one main display of 1512 by 982 points at the origin. Journals every
// query: area "cg", call "CGGetDisplaysWithRect", name the rectangle, result the error.
//
// Not simulated: display modes, mirroring, scaling, and displays coming and going while a query
// runs.
#pragma once

#include <memory>
#include <vector>

#include "platform/cg/CGDisplay.h"

namespace sim {

class World;
class Installation;

struct DisplayState {
    platform::cg::CGDirectDisplayID id = 0;
    platform::cg::CGRect frame{};
    friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

// The display every World starts with.
// The menu bar along the top of every display, in points: the screens' visible frames leave it
// out, and the desktop picture draws it.
inline constexpr double kMenuBarHeight = 24;

inline constexpr platform::cg::CGRect kDefaultDisplayFrame =
    platform::cg::CGRectMake(0, 0, 1512, 982);

class SimDisplays final : public platform::cg::DisplayBackend {
  public:
    explicit SimDisplays(World& world) : world_(world) {}

    static void installInto(World& world, Installation& installation);

    platform::cg::CGError displaysWithRect(
        const platform::cg::CGRect& rect,
        std::vector<platform::cg::CGDirectDisplayID>& out) override;

  private:
    World& world_;
};

}  // namespace sim
