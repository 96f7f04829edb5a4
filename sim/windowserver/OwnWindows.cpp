/*
 * Passes the window-server connection's create, update and destroy calls for the application's own
 * windows to the kernel, which keeps them in its one stack, and reads them back from there. Frames
 * arrive in the framework's coordinates (y up). globalFrame flips them against the main display's
 * height into global coordinates with the origin at the top left.
 */
#include "sim/windowserver/OwnWindows.h"

#include <algorithm>

#include "platform/cg/CoordinateFlip.h"
#include "platform/runtime/Clock.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace appkit = platform::appkit;
using platform::cg::CGPoint;
using platform::cg::CGRect;
using platform::cg::CGWindowID;

// The backend.

std::shared_ptr<OwnWindows> OwnWindows::installInto(Kernel& kernel, Installation& installation) {
    // Clearing before the new backend goes in means the new connection starts with no windows from
    // the last installation; until now they stayed readable.
    kernel.clearOwnWindows();  // those of the last installation
    auto backend = std::make_shared<OwnWindows>(kernel);
    // The installation gets a shared owner of the backend, and the caller gets the other one.
    installation.put(backend, appkit::installWindowServerConnection,
                     appkit::installedWindowServerConnection);
    return backend;
}

CGWindowID OwnWindows::createWindow(std::weak_ptr<appkit::WindowContent> content) {
    return kernel_.addOwnWindow(std::move(content));
}

void OwnWindows::updateWindow(CGWindowID number, const appkit::WindowServerState& state,
                              bool raise) {
    kernel_.updateOwnWindow(number, state, raise);
}

void OwnWindows::destroyWindow(CGWindowID number) { kernel_.removeOwnWindow(number); }

std::vector<OwnWindow> OwnWindows::windows() const { return kernel_.ownWindows(); }

std::vector<OwnWindow> OwnWindows::visibleWindows() const {
    auto all = windows();
    // Filtering keeps the kernel's front-to-back order.
    std::erase_if(all, [](const OwnWindow& w) { return !w.state.visible; });
    return all;
}

std::optional<OwnWindow> OwnWindows::window(CGWindowID number) const {
    return kernel_.ownWindow(number);
}

double OwnWindows::mainDisplayHeight() const {
    auto lock = kernel_.lock();
    const auto& displays = kernel_.displaysLocked();
    // The first display is the main one; with no displays the height of kDefaultDisplayFrame is
    // used.
    return displays.empty() ? kDefaultDisplayFrame.size.height : displays.front().frame.size.height;
}

CGRect OwnWindows::globalFrame(const appkit::WindowServerState& state) const {
    // Each call reads the main display's height anew under the kernel's lock, so a display change
    // shows in the next frame asked for.
    return platform::cg::flip(state.frame, mainDisplayHeight());
}

}  // namespace sim
