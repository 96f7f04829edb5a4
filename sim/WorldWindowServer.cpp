// The World's window-server verbs: Spaces, the window server's view of windows, its faults, the
// capture knobs and the SkyLight knobs. The backends that answer from this state are
// SimWindowServer, SimRemoteTokens and SimSkyLight.
#include <algorithm>

#include "platform/appkit/NSWorkspace.h"
#include "sim/World.h"

namespace sim {

// A minimized window, a ghost, a window whose process is gone or a window of a hidden process is
// off screen. Otherwise the window is on screen when at least one of its Spaces exists and shows.
// A window with no Spaces is off screen.
bool World::onScreenLocked(const WindowState& w) const {
    if (w.minimized || w.ghost) return false;
    const Process* p = findProcess(w.pid);
    if (!p || p->state.hidden) return false;
    return std::ranges::any_of(w.spaces, [this](SpaceID id) {
        auto it = spaces_.find(id);
        return it != spaces_.end() && it->second.onScreen;
    });
}

// A minimized window stays listed, and so does a window with no Spaces. A hidden process does not
// matter here, which is unlike onScreenLocked.
bool World::listedInAXWindowsLocked(const WindowState& w) const {
    if (!w.listedInAXWindows) return false;
    if (w.minimized || w.spaces.empty()) return true;
    // A window only on Spaces that do not show is on "another Space".
    return std::ranges::any_of(w.spaces, [this](SpaceID id) {
        auto it = spaces_.find(id);
        return it != spaces_.end() && it->second.onScreen;
    });
}

// Removes every occurrence of the id from the stacking order.
void World::eraseFromStacking(CGWindowID id) { std::erase(stacking_, id); }

// A given id must be positive and unused, or the answer is 0 and nothing is added. Without an id,
// taken ids are skipped: with Spaces 1 and 2 and a next id of 2, the new Space gets 3 and the next
// id becomes 4.
SpaceID World::addSpace(const SpaceSpec& request) {
    std::lock_guard lock(mutex_);
    SpaceID id = request.id.value_or(0);
    if (request.id) {
        if (id <= 0 || spaces_.contains(id)) return 0;
    } else {
        while (spaces_.contains(nextSpaceID_)) ++nextSpaceID_;
        id = nextSpaceID_++;
    }
    // A new Space starts at absolute level 0, and on display 1 unless a display is given.
    spaces_[id] = {id, request.onScreen, 0, request.display.value_or(1)};
    return id;
}

// An unknown Space is ignored. Only a change from not showing to showing is announced. Hiding a
// Space, or showing one that already shows, announces nothing.
void World::setSpaceOnScreen(SpaceID space, bool onScreen) {
    ChangeLock lock(*this);
    auto it = spaces_.find(space);
    if (it == spaces_.end()) return;
    // Showing another Space is what the workspace announces as the active Space changing.
    if (onScreen && !it->second.onScreen) {
        announceWorkspaceLocked(platform::appkit::NSWorkspaceActiveSpaceDidChangeNotification,
                                nullptr);
    }
    it->second.onScreen = onScreen;
}

void World::setSpaceLevel(SpaceID space, std::int32_t level) {
    std::lock_guard lock(mutex_);
    if (auto it = spaces_.find(space); it != spaces_.end()) it->second.absoluteLevel = level;
}

std::vector<SpaceState> World::spaces() const {
    std::lock_guard lock(mutex_);
    std::vector<SpaceState> out;
    for (const auto& [id, space] : spaces_) out.push_back(space);
    return out;
}

// The list replaces the window's Spaces whole. An unknown window id is ignored.
void World::setWindowSpaces(CGWindowID id, std::vector<SpaceID> spaces) {
    std::lock_guard lock(mutex_);
    if (WindowState* w = findWindow(id)) w->spaces = std::move(spaces);
}

void World::setServerTitle(CGWindowID id, std::optional<std::string> title) {
    std::lock_guard lock(mutex_);
    if (WindowState* w = findWindow(id)) w->serverTitle = std::move(title);
}

void World::setGhost(CGWindowID id, bool ghost) {
    std::lock_guard lock(mutex_);
    if (WindowState* w = findWindow(id)) w->ghost = ghost;
}

bool World::isOnScreen(CGWindowID id) const {
    std::lock_guard lock(mutex_);
    const WindowState* w = findWindow(id);
    return w && onScreenLocked(*w);
}

std::vector<CGWindowID> World::windowOrder() const {
    std::lock_guard lock(mutex_);
    return stacking_;
}

void World::setWindowListAvailable(bool available) {
    std::lock_guard lock(mutex_);
    windowListAvailable_ = available;
}

void World::addRawWindowListEntry(platform::cf::TypeRef entry) {
    std::lock_guard lock(mutex_);
    rawWindowListEntries_.push_back(std::move(entry));
}

void World::clearRawWindowListEntries() {
    std::lock_guard lock(mutex_);
    rawWindowListEntries_.clear();
}

// A value and an error for the same call and window share one key, so setting one replaces the
// other. clearWindowServerOverride removes either kind.
void World::overrideWindowServerCall(std::string_view call, CGWindowID id,
                                     platform::cf::TypeRef value) {
    std::lock_guard lock(mutex_);
    windowServerOverrides_[{std::string(call), id}] = std::move(value);
}

void World::failWindowServerCall(std::string_view call, CGWindowID id,
                                 platform::cg::CGError error) {
    std::lock_guard lock(mutex_);
    windowServerOverrides_[{std::string(call), id}] = error;
}

void World::clearWindowServerOverride(std::string_view call, CGWindowID id) {
    std::lock_guard lock(mutex_);
    windowServerOverrides_.erase({std::string(call), id});
}

}  // namespace sim
