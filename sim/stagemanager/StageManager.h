// The Stage Manager of the simulated machine: the window-manager process
// ("com.apple.WindowManager", launched when Stage Manager is first turned on) and its strip of
// tiles, one "AXButton" per group of windows off stage, with its frame and "AXWindowsIDs". The
// window manager's "GloballyEnabled" preference (preferences/Preferences.h) says whether Stage
// Manager is on (a write of the preference alone, without setEnabled, switches nothing).
//
// The tiles follow the World's windows: with Stage Manager on, every regular application other
// than the frontmost one that has on-screen windows of the normal level is a group, its windows
// front to back; at most six tiles (the strip's capacity, setStripCapacity), in launch order,
// along the left (or right) edge of the first display: 156 by 112 points, 16 points from the edge,
// the first 90 points from the top, one every 136 points. A tile keeps its element while its group
// exists. The strip is brought up to date by each accessibility element-at-position call, each
// capture of a window by the window server, each change of Stage Manager and each read of
// tiles(), so a hit test or an attribute read between a change of the windows and the next of
// those sees the tile as it was. Faults on a tile use the accessibility area's
// overrideAttribute and failAttribute.
//
// Turning Stage Manager on or off writes "GloballyEnabled" as a Boolean.
//
// Not simulated: windows of a group off stage staying visible on screen and in the window list
// (the machine keeps them where they were), the stage's own layout, tiles on displays other than
// the first, and the recency order of groups.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AXUIElement.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "sim/Kernel.h"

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

class Accessibility;
class Preferences;

class StageManager {
  public:
    StageManager(Kernel& kernel, Accessibility& accessibility, Preferences& preferences)
        : kernel_(kernel), accessibility_(accessibility), preferences_(preferences) {}
    StageManager(const StageManager&) = delete;
    StageManager& operator=(const StageManager&) = delete;

    void setEnabled(bool enabled);
    bool enabled() const;
    void setStripSide(StripSide side);
    // The most tiles the strip holds (six as it starts); the tiles past the display's bottom
    // are still made.
    void setStripCapacity(std::size_t tiles);
    std::vector<StageTile> tiles();  // brings the strip up to date first
    std::optional<pid_t> windowManager() const;

    // For the backends; the kernel's lock is held.
    // Brings the tiles up to date with the machine's windows (and removes them while off).
    void refreshLocked();
    std::vector<StageTile> tilesLocked() const;
    const StageManagerState& stateLocked() const { return state_; }
    // The tile under `global` (global coordinates) as the strip stands, without bringing it up to
    // date: the strip's part of the kernel's one hit test (allocates nothing).
    std::optional<StackHit> tileAtLocked(platform::cg::CGPoint global) const;
    // Whether the element is one of the strip's tiles.
    bool isTileLocked(pid_t pid, std::uint64_t objectID) const;

  private:
    Kernel& kernel_;
    Accessibility& accessibility_;
    Preferences& preferences_;
    StageManagerState state_;  // guarded by the kernel's lock
};

}  // namespace sim
