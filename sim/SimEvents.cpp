#include "sim/SimEvents.h"

#include <utility>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSScreen.h"
#include "platform/cf/CFPreferences.h"
#include "platform/runtime/Executor.h"
#include "sim/Installation.h"
#include "sim/SimDisplays.h"
#include "sim/World.h"

namespace sim {

namespace appkit = platform::appkit;
namespace cg = platform::cg;

std::shared_ptr<platform::cf::PreferencesBackend> makePreferencesBackend(World& world);

// The World's screens and its login items, behind the platform's backends.
class SimEvents final : public appkit::ScreenBackend {
  public:
    explicit SimEvents(World& world) : world_(world) {}

    appkit::ScreenConfiguration screens() override {
        std::lock_guard lock(world_.mutex_);
        appkit::ScreenConfiguration out;
        const double height =
            world_.displays_.empty() ? 0 : cg::CGRectGetHeight(world_.displays_.front().frame);
        for (const DisplayState& display : world_.displays_) {
            const CGRect f = cg::CGRectStandardize(display.frame);
            const CGRect frame = cg::CGRectMake(f.origin.x, height - f.origin.y - f.size.height,
                                                f.size.width, f.size.height);
            CGRect visible = frame;
            visible.size.height = std::max(0.0, frame.size.height - kMenuBarHeight);
            out.screens.emplace_back(frame, visible, display.id);
        }
        out.mainScreen = world_.events_.mainScreen;
        return out;
    }

    static appkit::NSPoint location(World& world) {
        std::lock_guard lock(world.mutex_);
        return flip(world, world.events_.pointer);
    }

    // The pointer in screen coordinates. Called with the World's lock held.
    static appkit::NSPoint flip(const World& world, CGPoint p) {
        const double height =
            world.displays_.empty() ? 0 : cg::CGRectGetHeight(world.displays_.front().frame);
        return {p.x, height - p.y};
    }

    // Where an event at the pointer goes. Called with the World's lock held.
    static appkit::events::Route route(const World& world) {
        for (CGWindowID id : world.stacking_) {
            const WindowState* w = world.findWindow(id);
            if (!w || !world.onScreenLocked(*w)) continue;
            if (!cg::CGRectContainsPoint(w->frame, world.events_.pointer)) continue;
            return w->pid == world.events_.ownApplication ? appkit::events::Route::local
                                                          : appkit::events::Route::global;
        }
        return appkit::events::Route::global;
    }

    static void post(World& world, appkit::NSEventType type, bool moves, CGPoint to) {
        appkit::NSPoint location;
        appkit::events::Route where;
        {
            std::lock_guard lock(world.mutex_);
            if (moves) world.events_.pointer = to;
            location = flip(world, world.events_.pointer);
            where = route(world);
            ++world.events_.eventsPosted;
        }
        appkit::events::setMouseLocation(location);
        appkit::NSEvent event(type, location);
        platform::runtime::mainQueue().async(
            [event, where] { appkit::events::deliver(event, where); });
    }

  private:
    World& world_;
};

void installDesktopBackends(World& world, Installation& installation) {
    appkit::events::reset();
    installation.onUninstall([] { appkit::events::reset(); });
    installation.put(std::make_shared<SimEvents>(world), appkit::installScreenBackend,
                     appkit::installedScreenBackend);
    installation.put(makePreferencesBackend(world), platform::cf::installPreferencesBackend,
                     platform::cf::installedPreferencesBackend);
    appkit::events::setMouseLocation(SimEvents::location(world));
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

void World::movePointer(CGPoint point) {
    SimEvents::post(*this, appkit::NSEventTypeMouseMoved, true, point);
}

void World::setPointer(CGPoint point) {
    appkit::NSPoint location;
    {
        std::lock_guard lock(mutex_);
        events_.pointer = point;
        location = SimEvents::flip(*this, point);
    }
    appkit::events::setMouseLocation(location);
}

CGPoint World::pointer() const {
    std::lock_guard lock(mutex_);
    return events_.pointer;
}

void World::mouseDown(MouseButton button) {
    const appkit::NSEventType type = button == MouseButton::left ? appkit::NSEventTypeLeftMouseDown
                                     : button == MouseButton::right
                                         ? appkit::NSEventTypeRightMouseDown
                                         : appkit::NSEventTypeOtherMouseDown;
    SimEvents::post(*this, type, false, {});
}

void World::setGlobalEventMonitorsAllowed(bool allowed) {
    appkit::events::setGlobalMonitorsAllowed(allowed);
}

void World::setMainScreen(std::optional<std::size_t> index) {
    {
        std::lock_guard lock(mutex_);
        events_.mainScreen = index;
    }
    appkit::screensDidChange();
}

int World::eventsPosted() const {
    std::lock_guard lock(mutex_);
    return events_.eventsPosted;
}

}  // namespace sim
