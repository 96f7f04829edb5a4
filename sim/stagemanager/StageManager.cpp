/*
 * Keeps the Stage Manager strip as accessibility button elements owned by the window-manager
 * process. refreshLocked rebuilds the groups from the kernel's processes and windows and
 * reconciles them with the stored map from pid to element object, removing, adding or rewriting
 * elements. tilesLocked and tileAtLocked read that map and the elements back. The World's setters
 * take the kernel's lock, change the state and refresh, so the strip follows each setting at once.
 */
#include "sim/stagemanager/StageManager.h"

#include <algorithm>
#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "platform/cf/CFPreferences.h"
#include "sim/Kernel.h"
#include "sim/accessibility/Accessibility.h"
#include "sim/preferences/Preferences.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

constexpr double kTileWidth = 156, kTileHeight = 112, kEdgeInset = 16, kTopInset = 90,
                 kTileStep = 136;
constexpr const char* kGloballyEnabled = "GloballyEnabled";

// Tiles stack downward from the display's top. On a display at (0,0) that is 1440 wide, index 0 on
// the left sits at (16, 90) and index 2 at (16, 362); on the right, x is 1440 - 16 - 156 = 1268.
// Neighbouring tiles leave a 24-point gap.
CGRect tileFrame(const CGRect& display, StripSide side, std::size_t index) {
    const double x = side == StripSide::left ? cg::CGRectGetMinX(display) + kEdgeInset
                                             : cg::CGRectGetMaxX(display) - kEdgeInset - kTileWidth;
    const double y =
        cg::CGRectGetMinY(display) + kTopInset + kTileStep * static_cast<double>(index);
    return cg::CGRectMake(x, y, kTileWidth, kTileHeight);
}

}  // namespace

void StageManager::refreshLocked() {
    StageManagerState& stage = state_;
    std::map<pid_t, std::pair<CGRect, std::vector<CGWindowID>>> groups;
    const ProcessState* manager = kernel_.processLocked(stage.windowManager);
    // With Stage Manager off, no live manager or no display, groups stays empty and the loop below
    // removes every tile.
    if (stage.enabled && manager && !kernel_.displaysLocked().empty()) {
        const CGRect display = kernel_.displaysLocked().front().frame;
        for (pid_t pid : kernel_.launchOrderLocked()) {
            // Capacity counts groups made, not processes examined; a capacity of 0 makes no tiles.
            if (groups.size() >= stage.capacity) break;
            const ProcessState* process = kernel_.processLocked(pid);
            if (!process || pid == stage.windowManager || kernel_.frontmostLocked() == pid)
                continue;
            if (process->policy != platform::appkit::NSApplicationActivationPolicyRegular) {
                continue;
            }
            std::vector<CGWindowID> windows;
            for (CGWindowID id : process->windows) {
                const WindowState& w = *kernel_.windowLocked(id);
                if (w.level == 0 && kernel_.onScreenLocked(w)) windows.push_back(id);
            }
            if (windows.empty()) continue;
            // The index is the number of groups already made, so skipped processes leave no gaps
            // in the strip.
            groups[pid] = {tileFrame(display, stage.side, groups.size()), std::move(windows)};
        }
    }
    // A tile whose application no longer forms a group loses its element.
    for (auto it = stage.tiles.begin(); it != stage.tiles.end();) {
        if (groups.contains(it->first)) {
            ++it;
        } else {
            accessibility_.removeElementLocked(stage.windowManager, it->second);
            it = stage.tiles.erase(it);
        }
    }
    for (auto& [pid, group] : groups) {
        std::vector<cf::TypeRef> ids;
        for (CGWindowID id : group.second) ids.push_back(cf::makeNumber(id));
        ElementDescription description{.role = std::string(ax::kAXButtonRole),
                                       .frame = group.first};
        description.attributes.emplace_back("AXWindowsIDs", cf::makeArray(std::move(ids)));
        description.attributes.emplace_back(std::string(ax::kAXTitleAttribute),
                                            cf::makeString(kernel_.processLocked(pid)->name));
        const auto existing = stage.tiles.find(pid);
        // Passing the existing object id, or 0 for a new tile, lets a tile keep its element across
        // refreshes while its frame, windows and title are rewritten.
        stage.tiles[pid] = accessibility_.putElementLocked(
            stage.windowManager, existing == stage.tiles.end() ? 0 : existing->second, description);
    }
}

std::vector<StageTile> StageManager::tilesLocked() const {
    std::vector<StageTile> out;
    for (const auto& [pid, objectID] : state_.tiles) {
        const ElementState& element =
            accessibility_.elementsLocked().elements.at({state_.windowManager, objectID});
        StageTile tile{pid,
                       ax::AXUIElement::make(state_.windowManager, objectID),
                       element.frame.value_or(CGRect{}),
                       {}};
        // The windows come from the kernel's current state, not from the element's "AXWindowsIDs",
        // so they can differ from what the tile held at its last refresh.
        for (CGWindowID id : kernel_.processLocked(pid)->windows) {
            const WindowState& w = *kernel_.windowLocked(id);
            if (w.level == 0 && kernel_.onScreenLocked(w)) tile.windows.push_back(id);
        }
        out.push_back(std::move(tile));
    }
    // The map iterates in pid order; sorting by y puts the tiles in strip order, top first, which
    // follows launch order.
    std::ranges::sort(out, {}, [](const StageTile& t) { return t.frame.origin.y; });
    return out;
}

std::optional<StackHit> StageManager::tileAtLocked(CGPoint global) const {
    if (!state_.enabled || state_.tiles.empty() || !kernel_.processLocked(state_.windowManager))
        return std::nullopt;
    const auto& elements = accessibility_.elementsLocked().elements;
    for (const auto& [pid, objectID] : state_.tiles) {
        const auto it = elements.find({state_.windowManager, objectID});
        if (it == elements.end() || !it->second.frame ||
            !cg::CGRectContainsPoint(*it->second.frame, global))
            continue;
        StackHit hit;
        hit.kind = StackHit::Kind::tile;
        // The hit names the manager process that owns the element, not the application the tile
        // stands for.
        hit.pid = state_.windowManager;
        hit.frame = *it->second.frame;
        hit.element = objectID;
        return hit;
    }
    return std::nullopt;
}

bool StageManager::isTileLocked(pid_t pid, std::uint64_t objectID) const {
    // Every tile is scanned because the map is keyed by application, not by object.
    if (pid != state_.windowManager) return false;
    for (const auto& [application, tile] : state_.tiles) {
        if (tile == objectID) return true;
    }
    return false;
}

// The World's verbs for it.

void StageManager::setEnabled(bool enabled) {
    // A manager is launched only when turning on with no live one; turning off does not quit it.
    if (enabled && !windowManager()) {
        AppDescription manager;
        manager.name = "WindowManager";
        manager.bundleID = kWindowManagerBundleID;
        manager.policy = platform::appkit::NSApplicationActivationPolicyProhibited;
        const pid_t pid = kernel_.launchApp(manager);
        auto lock = kernel_.lock();
        state_.windowManager = pid;
        state_.tiles.clear();  // the tiles of a manager that quit went with it
    }
    auto lock = kernel_.lock();
    state_.enabled = enabled;
    // The preference is written on every call, even when the value does not change.
    preferences_.setLocked(kWindowManagerBundleID, kGloballyEnabled, cf::makeBoolean(enabled));
    refreshLocked();
}

bool StageManager::enabled() const {
    auto lock = kernel_.lock();
    return state_.enabled;
}

void StageManager::setStripSide(StripSide side) {
    auto lock = kernel_.lock();
    state_.side = side;
    refreshLocked();
}

void StageManager::setStripCapacity(std::size_t tiles) {
    auto lock = kernel_.lock();
    state_.capacity = tiles;
    refreshLocked();
}

std::vector<StageTile> StageManager::tiles() {
    auto lock = kernel_.lock();
    refreshLocked();
    return tilesLocked();
}

std::optional<pid_t> StageManager::windowManager() const {
    auto lock = kernel_.lock();
    if (state_.windowManager == 0 || !kernel_.processLocked(state_.windowManager))
        return std::nullopt;
    return state_.windowManager;
}

}  // namespace sim
