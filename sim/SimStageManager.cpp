/*
 * Models the Stage Manager strip as accessibility buttons owned by a window-manager process.
 * refresh builds one group for each regular, non-frontmost application with on-screen level-0
 * windows, in launch order and up to the strip's capacity. It then removes the tiles of
 * applications that dropped out and puts one button element per group. tiles reads those elements
 * back, sorted top to bottom. Enabling launches the window manager when none is alive and mirrors
 * the switch into its GloballyEnabled preference.
 */
#include "sim/SimStageManager.h"

#include <algorithm>
#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "platform/cf/CFPreferences.h"
#include "sim/World.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// Tiles are 156 by 112 points, inset 16 from the chosen edge and 90 from the display's top, each
// one 136 lower than the last, which leaves 24 points between tiles.
constexpr double kTileWidth = 156, kTileHeight = 112, kEdgeInset = 16, kTopInset = 90,
                 kTileStep = 136;
constexpr const char* kGloballyEnabled = "GloballyEnabled";

// Example: on a display at (0, 0, 1440, 900) with the right side, tile 2 sits at x = 1440 - 16 -
// 156 = 1268 and y = 0 + 90 + 272 = 362.
CGRect tileFrame(const CGRect& display, StripSide side, std::size_t index) {
    const double x = side == StripSide::left ? cg::CGRectGetMinX(display) + kEdgeInset
                                             : cg::CGRectGetMaxX(display) - kEdgeInset - kTileWidth;
    const double y =
        cg::CGRectGetMinY(display) + kTopInset + kTileStep * static_cast<double>(index);
    return cg::CGRectMake(x, y, kTileWidth, kTileHeight);
}

}  // namespace

// The caller must hold the World's lock. While the strip is disabled, or there is no live window
// manager or no display, nothing is grouped, so every existing tile is removed.
void SimStageManager::refresh(World& world) {
    StageManagerState& stage = world.stage_;
    std::map<pid_t, std::pair<CGRect, std::vector<CGWindowID>>> groups;
    const World::Process* manager = world.findProcess(stage.windowManager);
    if (stage.enabled && manager && !world.displays_.empty()) {
        const CGRect display = world.displays_.front().frame;
        for (pid_t pid : world.launchOrder_) {
            if (groups.size() >= stage.capacity) break;
            const World::Process* process = world.findProcess(pid);
            // The frontmost application is on stage and gets no tile, and neither does the window
            // manager itself.
            if (!process || pid == stage.windowManager || world.frontmost_ == pid) continue;
            if (process->state.policy != platform::appkit::NSApplicationActivationPolicyRegular) {
                continue;
            }
            std::vector<CGWindowID> windows;
            for (CGWindowID id : process->state.windows) {
                const WindowState& w = world.windows_.at(id);
                if (w.level == 0 && world.onScreenLocked(w)) windows.push_back(id);
            }
            if (windows.empty()) continue;
            // The group count before insertion is the tile's index, so applications skipped above
            // leave no gap in the strip.
            groups[pid] = {tileFrame(display, stage.side, groups.size()), std::move(windows)};
        }
    }
    for (auto it = stage.tiles.begin(); it != stage.tiles.end();) {
        if (groups.contains(it->first)) {
            ++it;
        } else {
            // The stale button is removed before its entry is erased, so no element outlives its
            // tile.
            SimElements::remove(world, stage.windowManager, it->second);
            it = stage.tiles.erase(it);
        }
    }
    for (auto& [pid, group] : groups) {
        std::vector<cf::TypeRef> ids;
        for (CGWindowID id : group.second) ids.push_back(cf::makeNumber(id));
        ElementSpec description{.role = std::string(ax::kAXButtonRole), .frame = group.first};
        description.attributes.emplace_back("AXWindowsIDs", cf::makeArray(std::move(ids)));
        description.attributes.emplace_back(std::string(ax::kAXTitleAttribute),
                                            cf::makeString(world.findProcess(pid)->state.name));
        const auto existing = stage.tiles.find(pid);
        stage.tiles[pid] =
            SimElements::put(world, stage.windowManager,
                             existing == stage.tiles.end() ? 0 : existing->second, description);
    }
}

std::vector<StageTile> SimStageManager::tiles(const World& world) {
    std::vector<StageTile> out;
    for (const auto& [pid, objectID] : world.stage_.tiles) {
        const ElementState& element =
            world.elements_.elements.at({world.stage_.windowManager, objectID});
        StageTile tile{pid,
                       ax::AXUIElement::make(world.stage_.windowManager, objectID),
                       element.frame.value_or(CGRect{}),
                       {}};
        for (CGWindowID id : world.findProcess(pid)->state.windows) {
            const WindowState& w = world.windows_.at(id);
            if (w.level == 0 && world.onScreenLocked(w)) tile.windows.push_back(id);
        }
        out.push_back(std::move(tile));
    }
    // Sorted by the frame's y, which runs top to bottom in global coordinates, instead of by the
    // map's pid order.
    std::ranges::sort(out, {}, [](const StageTile& t) { return t.frame.origin.y; });
    return out;
}

// The World's verbs for it.

void World::setStageManagerEnabled(bool enabled) {
    // Launches only when no live manager exists; launchApp runs without the lock held, and the
    // lock is then taken to record the pid.
    if (enabled && !windowManager()) {
        AppSpec manager;
        manager.name = "WindowManager";
        manager.bundleID = kWindowManagerBundleID;
        manager.policy = platform::appkit::NSApplicationActivationPolicyProhibited;
        const pid_t pid = launchApp(manager);
        std::lock_guard lock(mutex_);
        stage_.windowManager = pid;
        stage_.tiles.clear();  // the tiles of a manager that quit went with it
    }
    std::lock_guard lock(mutex_);
    stage_.enabled = enabled;
    // The preference is written when disabling as well, and refresh runs under the same lock, so
    // disabling removes every tile at once.
    preferences_->setLocked(kWindowManagerBundleID, kGloballyEnabled, cf::makeBoolean(enabled));
    SimStageManager::refresh(*this);
}

bool World::stageManagerEnabled() const {
    std::lock_guard lock(mutex_);
    return stage_.enabled;
}

void World::setStageStripSide(StripSide side) {
    std::lock_guard lock(mutex_);
    stage_.side = side;
    SimStageManager::refresh(*this);
}

void World::setStageStripCapacity(std::size_t tiles) {
    std::lock_guard lock(mutex_);
    stage_.capacity = tiles;
    SimStageManager::refresh(*this);
}

std::vector<StageTile> World::stageTiles() {
    std::lock_guard lock(mutex_);
    SimStageManager::refresh(*this);
    return SimStageManager::tiles(*this);
}

std::optional<pid_t> World::windowManager() const {
    std::lock_guard lock(mutex_);
    // A pid of 0 and a pid whose process is gone both read as no manager, so the next enable
    // launches a fresh one.
    if (stage_.windowManager == 0 || !findProcess(stage_.windowManager)) return std::nullopt;
    return stage_.windowManager;
}

}  // namespace sim
