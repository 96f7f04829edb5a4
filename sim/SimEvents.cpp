#include "sim/SimEvents.h"

#include <utility>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSScreen.h"
#include "platform/cf/CFPreferences.h"
#include "platform/runtime/Executor.h"
#include "platform/servicemanagement/SMAppService.h"
#include "sim/SimDisplays.h"
#include "sim/World.h"

namespace sim {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace sm = platform::servicemanagement;
using platform::foundation::NSError;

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

class SimLoginItems final : public sm::LoginItemBackend {
  public:
    explicit SimLoginItems(World& world) : world_(world) {}

    std::expected<void, NSError> registerMainApp() override { return call(true); }
    std::expected<void, NSError> unregisterMainApp() override { return call(false); }

  private:
    std::expected<void, NSError> call(bool registering) {
        std::lock_guard lock(world_.mutex_);
        LoginItemsState& state = world_.loginItems_;
        const char* name = registering ? "register" : "unregister";
        state.calls.emplace_back(name);
        const auto& failure = registering ? state.registerFailure : state.unregisterFailure;
        world_.record({"servicemanagement", name, 0, "", std::nullopt, "",
                       failure ? static_cast<int>(failure->code) : 0});
        if (failure) return std::unexpected(*failure);
        state.registered = registering;
        return {};
    }

    World& world_;
};

std::shared_ptr<void> installDesktopBackends(World& world) {
    struct Installed {
        std::shared_ptr<SimEvents> screens;
        std::shared_ptr<platform::cf::PreferencesBackend> preferences;
        std::shared_ptr<SimLoginItems> loginItems;
        ~Installed() {
            if (appkit::installedScreenBackend() == screens) appkit::installScreenBackend(nullptr);
            if (platform::cf::installedPreferencesBackend() == preferences) {
                platform::cf::installPreferencesBackend(nullptr);
            }
            if (sm::installedLoginItemBackend() == loginItems) sm::installLoginItemBackend(nullptr);
            appkit::events::reset();
        }
    };
    auto installed = std::make_shared<Installed>();
    installed->screens = std::make_shared<SimEvents>(world);
    installed->preferences = makePreferencesBackend(world);
    installed->loginItems = std::make_shared<SimLoginItems>(world);
    appkit::events::reset();
    appkit::installScreenBackend(installed->screens);
    platform::cf::installPreferencesBackend(installed->preferences);
    sm::installLoginItemBackend(installed->loginItems);
    appkit::events::setMouseLocation(SimEvents::location(world));
    return installed;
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

void World::failLoginItemRegister(std::optional<NSError> error) {
    std::lock_guard lock(mutex_);
    loginItems_.registerFailure = std::move(error);
}

void World::failLoginItemUnregister(std::optional<NSError> error) {
    std::lock_guard lock(mutex_);
    loginItems_.unregisterFailure = std::move(error);
}

bool World::loginItemRegistered() const {
    std::lock_guard lock(mutex_);
    return loginItems_.registered;
}

std::vector<std::string> World::loginItemCalls() const {
    std::lock_guard lock(mutex_);
    return loginItems_.calls;
}

}  // namespace sim
