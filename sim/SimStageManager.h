// The Stage Manager of the simulated machine: the window-manager process
// ("com.apple.WindowManager", launched when Stage Manager is first turned on) and its strip of
// tiles, one "AXButton" per group of windows off stage, with its frame and "AXWindowsIDs". The
// window manager's "GloballyEnabled" preference (preferences/Preferences.h) says whether Stage
// Manager is on.
//
// The tiles follow the World's windows: with Stage Manager on, every regular application other
// than the frontmost one that has on-screen windows of the normal level is a group, its windows
// front to back; at most six tiles (the strip's capacity, setStageStripCapacity), in launch order,
// along the left (or right) edge of the first display: 156 by 112 points, 16 points from the edge,
// the first 90 points from the top, one every 136 points. A tile keeps its element while its group
// exists. The strip is brought up to date by each hit test, each change of Stage Manager and each
// read of stageTiles(), so an attribute read between a change of the windows and the next of those
// sees the tile as it was. Faults on a tile use the World's overrideAttribute and failAttribute.
//
// Turning Stage Manager on or off writes "GloballyEnabled" as a Boolean.
//
// Not simulated: windows of a group off stage staying visible on screen and in the window list
// (the World keeps them where they were), the stage's own layout, tiles on displays other than
// the first, and the recency order of groups.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AXUIElement.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"

namespace sim {

inline constexpr const char* kWindowManagerBundleID = "com.apple.WindowManager";

enum class StripSide { left, right };

// One tile of the strip as the World shows it.
struct StageTile {
    pid_t application = 0;
    platform::ax::AXUIElementRef element;
    platform::cg::CGRect frame{};
    std::vector<platform::cg::CGWindowID> windows;  // front to back
};

struct StageManagerState {
    bool enabled = false;
    StripSide side = StripSide::left;
    std::size_t capacity = 6;  // the most tiles the strip holds
    pid_t windowManager = 0;
    std::map<pid_t, std::uint64_t> tiles;  // application -> its tile's object in the manager
};

}  // namespace sim

namespace sim {
class World;

// The World's side of the strip; called with the World's lock held.
class SimStageManager {
  public:
    // Brings the tiles up to date with the World's windows (and removes them while off).
    static void refresh(World& world);
    static std::vector<StageTile> tiles(const World& world);
};
}  // namespace sim
