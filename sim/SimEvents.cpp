#include "sim/SimEvents.h"

#include <utility>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSScreen.h"
#include "platform/cf/CFPreferences.h"
#include "sim/Flip.h"
#include "sim/Installation.h"
#include "sim/SimDisplays.h"
#include "sim/SimOwnWindows.h"
#include "sim/World.h"

namespace sim {

namespace appkit = platform::appkit;
namespace cg = platform::cg;

// The World's screens and its login items, behind the platform's backends.
class SimEvents final : public appkit::ScreenBackend {
  public:
    explicit SimEvents(World& world) : world_(world) {}

    appkit::ScreenConfiguration screens() override {
        std::lock_guard lock(world_.mutex_);
        appkit::ScreenConfiguration out;
        const double height = world_.mainDisplayHeightLocked();
        for (const DisplayState& display : world_.displays_) {
            const CGRect frame = flip(cg::CGRectStandardize(display.frame), height);
            CGRect visible = frame;
            visible.size.height = std::max(0.0, frame.size.height - kMenuBarHeight);
            out.screens.emplace_back(frame, visible, display.id);
        }
        out.mainScreen = world_.events_.mainScreen;
        return out;
    }

  private:
    World& world_;
};

void installDesktopBackends(World& world, Installation& installation) {
    appkit::events::reset();
    installation.onUninstall([] { appkit::events::reset(); });
    installation.put(std::make_shared<SimEvents>(world), appkit::installScreenBackend,
                     appkit::installedScreenBackend);
    world.input().setPointer(world.input().pointer());  // the framework reads it from now on
}

// The World's verbs for them.

void World::setOwnApplication(pid_t pid) {
    std::lock_guard lock(mutex_);
    events_.ownApplication = pid;
}

std::optional<pid_t> World::ownApplication() const {
    std::lock_guard lock(mutex_);
    return events_.ownApplication;
}

std::optional<pid_t> World::ownApplicationLocked() const { return events_.ownApplication; }

double World::mainDisplayHeightLocked() const {
    return displays_.empty() ? 0 : cg::CGRectGetHeight(displays_.front().frame);
}

void World::activateApplication(pid_t pid) { activate(pid); }

// The one stack: the application's own windows (SimOwnWindows, front to back by level, then the
// one raised last) and the World's table (stacking_, front to back) merged by level, the own
// windows first within a level, as the window list lists them, except that the windows of
// another application in front lie above ours of their level (activating an application brings
// its windows forward).
StackHit World::hitTestLocked(CGPoint global) const {
    StackHit own;
    std::int32_t ownLevel = 0;
    if (ownWindowsBackend_) {
        const double height = mainDisplayHeightLocked();
        for (const OwnWindow& w : ownWindowsBackend_->visibleWindows()) {
            if (w.state.ignoresMouseEvents || w.state.alpha.to <= 0 || w.content.expired())
                continue;
            const CGRect frame = flip(w.state.frame, height);
            if (!cg::CGRectContainsPoint(frame, global)) continue;
            own = {StackHit::Kind::own, w.number, 0, frame, w.content};
            ownLevel = w.state.level;
            break;
        }
    }
    const WindowState* other = nullptr;
    for (CGWindowID id : stacking_) {
        const WindowState* w = findWindow(id);
        if (!w || !onScreenLocked(*w) || !cg::CGRectContainsPoint(w->frame, global)) continue;
        if (!other || w->level > other->level) other = w;
    }
    const bool otherInFront =
        other && frontmost_ == other->pid && other->pid != events_.ownApplication;
    if (own.kind == StackHit::Kind::own &&
        (!other || ownLevel > other->level || (ownLevel == other->level && !otherInFront)))
        return own;
    if (!other) return {};
    const bool ours = other->pid == events_.ownApplication;
    return {ours ? StackHit::Kind::ownProcess : StackHit::Kind::other,
            other->id,
            other->pid,
            other->frame,
            {}};
}

void World::setMainScreen(std::optional<std::size_t> index) {
    {
        std::lock_guard lock(mutex_);
        events_.mainScreen = index;
    }
    appkit::screensDidChange();
}

}  // namespace sim
