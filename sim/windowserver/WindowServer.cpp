/*
 * Keeps the Spaces, each display's current Space and the window-server faults under the kernel's
 * lock. From these and the kernel's window table it answers whether a window shows. installInto
 * puts in the backend, which reads this state through the Locked accessors, and the connection for
 * own windows. Each change to a Space bumps spacesRevision_, which readers compare with the
 * kernel's revisions to know when what they derived from whether windows show is out of date.
 */
#include "sim/windowserver/WindowServer.h"

#include <algorithm>

#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/WindowServerConnection.h"
#include "platform/cg/CoordinateFlip.h"
#include "sim/Installation.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/windowserver/WindowServerBackend.h"

namespace sim {

namespace cg = platform::cg;

void WindowServer::installInto(Installation& installation) {
    // The backend refers back to this area and to the capture area for its Spaces, faults and
    // capture faults.
    installation.put(std::make_shared<WindowServerBackend>(kernel_, *this, capture_),
                     cg::installWindowServerBackend, cg::installedWindowServerBackend);
    // Replacing the pointer is the only place the last installation's own windows stop being
    // reachable from here.
    ownWindows_ = OwnWindows::installInto(kernel_, installation);
}

bool WindowServer::onScreenLocked(const WindowState& w) const {
    // A window with no Spaces never shows, because any_of over an empty list is false; a Space id
    // with no entry counts as hidden.
    if (w.minimized || w.ghost) return false;
    const ProcessState* p = kernel_.processLocked(w.pid);
    if (!p || p->hidden) return false;
    return std::ranges::any_of(w.spaces, [this](SpaceID id) {
        auto it = spaces_.find(id);
        return it != spaces_.end() && it->second.onScreen;
    });
}

bool WindowServer::listedInAXWindowsLocked(const WindowState& w) const {
    if (!w.listedInAXWindows) return false;
    // Unlike onScreenLocked, this keeps a minimised window or one with no Spaces listed, and a
    // hidden application or a ghost does not take a window out.
    if (w.minimized || w.spaces.empty()) return true;
    // A window only on Spaces that do not show is on "another Space".
    return std::ranges::any_of(w.spaces, [this](SpaceID id) {
        auto it = spaces_.find(id);
        return it != spaces_.end() && it->second.onScreen;
    });
}

SpaceID WindowServer::addSpace(const SpaceDescription& request) {
    auto lock = kernel_.lock();
    SpaceID id = request.id.value_or(0);
    if (request.id) {
        // An explicit id must be positive and unused, else 0 answers that nothing was added.
        if (id <= 0 || spaces_.contains(id)) return 0;
    } else {
        while (spaces_.contains(nextSpaceID_)) ++nextSpaceID_;
        id = nextSpaceID_++;
    }
    // A new Space starts at level 0 on display 1 unless the request names a display.
    spaces_[id] = {id, request.onScreen, 0, request.display.value_or(1)};
    ++spacesRevision_;
    return id;
}

void WindowServer::setSpaceOnScreen(SpaceID space, bool onScreen) {
    Kernel::ChangeLock lock(kernel_);
    auto it = spaces_.find(space);
    if (it == spaces_.end()) return;
    // Showing another Space is what the workspace announces as the active Space changing.
    if (onScreen && !it->second.onScreen) {
        kernel_.announceWorkspaceLocked(
            platform::appkit::NSWorkspaceActiveSpaceDidChangeNotification);
    }
    it->second.onScreen = onScreen;
    ++spacesRevision_;
}

void WindowServer::setSpaceLevel(SpaceID space, std::int32_t level) {
    auto lock = kernel_.lock();
    if (auto it = spaces_.find(space); it != spaces_.end()) {
        it->second.absoluteLevel = level;
        ++spacesRevision_;
    }
}

std::vector<SpaceState> WindowServer::spaces() const {
    auto lock = kernel_.lock();
    std::vector<SpaceState> out;
    for (const auto& [id, space] : spaces_) out.push_back(space);
    return out;
}

void WindowServer::setWindowSpaces(CGWindowID id, std::vector<SpaceID> spaces) {
    auto lock = kernel_.lock();
    kernel_.setWindowSpacesLocked(id, std::move(spaces));
}

void WindowServer::setServerTitle(CGWindowID id, std::optional<std::string> title) {
    auto lock = kernel_.lock();
    kernel_.setServerTitleLocked(id, std::move(title));
}

void WindowServer::setGhost(CGWindowID id, bool ghost) {
    auto lock = kernel_.lock();
    kernel_.setGhostLocked(id, ghost);
}

bool WindowServer::isOnScreen(CGWindowID id) const {
    auto lock = kernel_.lock();
    const WindowState* w = kernel_.windowLocked(id);
    return w && onScreenLocked(*w);
}

void WindowServer::setWindowListAvailable(bool available) {
    auto lock = kernel_.lock();
    windowListAvailable_ = available;
}

void WindowServer::addRawWindowListEntry(platform::cf::TypeRef entry) {
    auto lock = kernel_.lock();
    rawWindowListEntries_.push_back(std::move(entry));
}

void WindowServer::overrideWindowServerCall(std::string_view call, CGWindowID id,
                                            platform::cf::TypeRef value) {
    auto lock = kernel_.lock();
    overrides_[{std::string(call), id}] = std::move(value);
}

void WindowServer::failWindowServerCall(std::string_view call, CGWindowID id,
                                        platform::cg::CGError error) {
    auto lock = kernel_.lock();
    overrides_[{std::string(call), id}] = error;
}

void WindowServer::clearWindowServerOverride(std::string_view call, CGWindowID id) {
    auto lock = kernel_.lock();
    overrides_.erase({std::string(call), id});
}

std::optional<SpaceID> WindowServer::currentSpaceLocked(std::uint32_t display) const {
    // The Space set here counts only while it still exists on that display. Otherwise the
    // lowest-numbered Space of the display that is on screen is used, because spaces_ is ordered
    // by id.
    if (auto it = currentSpaces_.find(display); it != currentSpaces_.end()) {
        auto space = spaces_.find(it->second);
        if (space != spaces_.end() && space->second.display == display) return it->second;
    }
    for (const auto& [id, space] : spaces_) {
        if (space.display == display && space.onScreen) return id;
    }
    return std::nullopt;
}

void WindowServer::setCurrentSpace(SpaceID id) {
    Kernel::ChangeLock lock(kernel_);
    auto it = spaces_.find(id);
    if (it == spaces_.end()) return;
    const std::uint32_t display = it->second.display;
    // Switching to a desktop that was not showing is the active Space changing.
    if (!it->second.onScreen) {
        kernel_.announceWorkspaceLocked(
            platform::appkit::NSWorkspaceActiveSpaceDidChangeNotification);
    }
    currentSpaces_[display] = id;
    ++spacesRevision_;
    for (auto& [otherID, space] : spaces_) {
        // Only Spaces of level 0 follow the switch. For example, on display 1 with Spaces 1 and 3
        // at level 0 and Space 4 at level 5, switching to 3 shows 3, hides 1 and leaves 4 as it
        // was.
        if (space.display == display && space.absoluteLevel == 0) space.onScreen = otherID == id;
    }
}

std::optional<SpaceID> WindowServer::currentSpace(std::uint32_t display) const {
    auto lock = kernel_.lock();
    return currentSpaceLocked(display);
}

std::vector<CGWindowID> WindowServer::windowOrder() const {
    auto lock = kernel_.lock();
    std::vector<CGWindowID> out;
    // The stack holds the application's own windows too; keeping only ids of the window table
    // leaves the other applications' windows.
    for (CGWindowID id : kernel_.stackingLocked()) {
        if (kernel_.windowLocked(id)) out.push_back(id);
    }
    return out;
}

std::vector<WindowServer::Stacked> WindowServer::stack() const {
    auto lock = kernel_.lock();
    std::vector<Stacked> out;
    for (CGWindowID id : kernel_.visibleStackLocked()) {
        // The own-window table is checked first, so an id found there is reported as own with the
        // level from its window-server state.
        if (const OwnWindow* own = kernel_.ownWindowLocked(id)) {
            out.push_back({id, own->state.level, true});
        } else if (const WindowState* w = kernel_.windowLocked(id)) {
            out.push_back({id, w->level, false});
        }
    }
    return out;
}

bool WindowServer::dragOwnWindow(CGWindowID number, CGPoint delta) {
    // A local copy keeps the connection alive for the whole drag even if a new installation
    // replaces ownWindows_.
    const auto own = ownWindows_;
    if (!own) return false;
    const auto window = own->window(number);
    // An unknown or hidden window does not move.
    if (!window || !window->state.visible) return false;
    const auto content = window->content.lock();
    // The content is held weakly; once it has gone the drag answers false.
    if (!content) return false;
    // The drag is in global points (y down), the window's frame in the framework's (y up).
    const CGPoint move = cg::flipDelta(delta);
    const CGRect f = window->state.frame;
    // Passes the proposed new origin; userDragged's answer (false for a window that is not
    // movable) is the answer here.
    return content->userDragged({f.origin.x + move.x, f.origin.y + move.y});
}

}  // namespace sim
