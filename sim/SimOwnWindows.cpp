/*
 * Implements the window-server connection for the application's own windows by forwarding each
 * create, update and destroy to the World, which keeps the windows; the backend itself stores only
 * a reference to the World. Reads also go to the World: windows() copies its list and
 * visibleWindows() filters that copy by each window's visible flag. A global frame is the window's
 * framework frame flipped against the height of the first display, so y runs downward from that
 * display's top.
 */
#include "sim/SimOwnWindows.h"

#include <algorithm>

#include "platform/runtime/Clock.h"
#include "sim/Flip.h"
#include "sim/Installation.h"
#include "sim/World.h"

namespace sim {

namespace appkit = platform::appkit;
using platform::cg::CGPoint;
using platform::cg::CGRect;
using platform::cg::CGWindowID;

// The backend.

std::shared_ptr<SimOwnWindows> SimOwnWindows::installInto(World& world,
                                                          Installation& installation) {
    world.clearOwnWindows();  // those of the last installation
    auto backend = std::make_shared<SimOwnWindows>(world);
    installation.put(backend, appkit::installWindowServerConnection,
                     appkit::installedWindowServerConnection);
    return backend;
}

CGWindowID SimOwnWindows::createWindow(std::weak_ptr<appkit::WindowContent> content) {
    return world_.addOwnWindow(std::move(content));
}

void SimOwnWindows::updateWindow(CGWindowID number, const appkit::WindowServerState& state,
                                 bool raise) {
    world_.updateOwnWindow(number, state, raise);
}

void SimOwnWindows::destroyWindow(CGWindowID number) { world_.removeOwnWindow(number); }

std::vector<OwnWindow> SimOwnWindows::windows() const { return world_.ownWindows(); }

std::vector<OwnWindow> SimOwnWindows::visibleWindows() const {
    auto all = windows();
    std::erase_if(all, [](const OwnWindow& w) { return !w.state.visible; });
    return all;
}

std::optional<OwnWindow> SimOwnWindows::window(CGWindowID number) const {
    return world_.ownWindow(number);
}

double SimOwnWindows::mainDisplayHeight() const {
    const auto displays = world_.displays().all();
    // With no displays the flip uses kDefaultDisplayFrame's height, whereas
    // mainDisplayHeightLocked in SimEvents.cpp answers 0 in that case.
    return displays.empty() ? kDefaultDisplayFrame.size.height : displays.front().frame.size.height;
}

CGRect SimOwnWindows::globalFrame(const appkit::WindowServerState& state) const {
    return flip(state.frame, mainDisplayHeight());
}

}  // namespace sim
