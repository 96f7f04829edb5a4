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
    return displays.empty() ? kDefaultDisplayFrame.size.height : displays.front().frame.size.height;
}

CGRect SimOwnWindows::globalFrame(const appkit::WindowServerState& state) const {
    return flip(state.frame, mainDisplayHeight());
}

std::optional<SimOwnWindows::Target> SimOwnWindows::targetAt(CGPoint global) const {
    const double height = mainDisplayHeight();
    for (const OwnWindow& w : visibleWindows()) {
        if (w.state.ignoresMouseEvents || w.state.alpha.to <= 0) continue;
        const CGRect g = flip(w.state.frame, height);
        if (!platform::cg::CGRectContainsPoint(g, global)) continue;
        auto content = w.content.lock();
        if (!content) continue;
        return Target{std::move(content), w.number, {global.x - g.origin.x, global.y - g.origin.y}};
    }
    return std::nullopt;
}

void SimOwnWindows::pointerMoved(CGPoint global) {
    auto target = targetAt(global);
    const CGWindowID now = target ? target->number : 0;
    if (hovered_ && hovered_ != now) {
        if (auto left = window(hovered_)) {
            if (auto content = left->content.lock()) content->pointerExited();
        }
    }
    hovered_ = now;
    if (target) target->content->pointerMoved(target->local);
}

void SimOwnWindows::pointerDown(CGPoint global) {
    if (auto target = targetAt(global)) target->content->pointerDown(target->local);
}

void SimOwnWindows::pointerUp(CGPoint global) {
    if (auto target = targetAt(global)) target->content->pointerUp(target->local);
}

void SimOwnWindows::click(CGPoint global) {
    pointerDown(global);
    pointerUp(global);
}

void SimOwnWindows::scrollWheel(CGPoint global, const platform::ui::ScrollEvent& event) {
    if (auto target = targetAt(global)) target->content->scrollWheel(target->local, event);
}

CGWindowID SimOwnWindows::windowUnderPointer() const { return hovered_; }

}  // namespace sim
