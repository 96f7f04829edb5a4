// The fixture of the facade's tests: a simulated desktop with a Dock and the Finder (which the
// accessibility health probe reads), a facade made on it, and every window event it publishes
// written down as a line (see TrackerFixture.h). The facade is made once the desktop built in
// the member initialisers has announced itself.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/observation/Observation.h"
#include "sim/dock/Dock.h"
#include "tests/support/LogCapture.h"
#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/tracking/Vexilo.h"

namespace testsupport {

// Counts the announcements that reach an observer of `read`, tracking again after each one.
class AnnouncementCounter {
  public:
    explicit AnnouncementCounter(std::function<void()> read) : state_(std::make_shared<State>()) {
        state_->read = std::move(read);
        arm(state_);
    }
    ~AnnouncementCounter() {
        state_->stopped = true;
        state_->tracking.cancel();
    }
    int count() const { return state_->count; }

  private:
    struct State {
        std::function<void()> read;
        platform::observation::ObservationTracking tracking;
        int count = 0;
        bool stopped = false;
    };
    static void arm(const std::shared_ptr<State>& state) {
        std::weak_ptr<State> weak = state;
        state->tracking = platform::observation::ObservationTracking::track(state->read, [weak] {
            auto s = weak.lock();
            if (!s || s->stopped) return;
            ++s->count;
            arm(s);
        });
    }
    std::shared_ptr<State> state_;
};

class VexiloFixture : public DesktopFixture {
  protected:
    VexiloFixture() {
        runtime.runUntilIdle();
        facade = vexilo::Vexilo::create();
        subscription = facade->events().subscribe(
            [this](const vexilo::WindowEvent& event) { events.push_back(describe(event)); });
        runtime.runUntilIdle();
    }
    ~VexiloFixture() override {
        facade->stop();
        subscription.cancel();
        runtime.runUntilIdle();
        vexilo::setLibraryHeadless(false);
    }

    static platform::appkit::NSRunningApplicationRef appOf(pid_t pid) {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    }
    static std::vector<pid_t> pidsOf(
        const std::vector<platform::appkit::NSRunningApplicationRef>& apps) {
        std::vector<pid_t> pids;
        for (const auto& app : apps) pids.push_back(app->processIdentifier());
        return pids;
    }
    std::vector<vexilo::CapturedWindow> windowsOf(pid_t pid) {
        return runtime.runBlocking(facade->windowsForPID(pid));
    }
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
    // Runs every job due now and the ones that follow within the tracker's debounce.
    void settle() { runtime.advance(std::chrono::seconds(1)); }

    LogCapture log;
    pid_t finder = world.launchApp(sim::AppDescription::finder());
    platform::cg::CGWindowID finderWindow = world.openWindow(finder, {.title = "Home"});
    sim::Dock dock{world, world.accessibility()};
    std::shared_ptr<vexilo::Vexilo> facade;
    std::vector<std::string> events;
    platform::runtime::Subscription subscription;
};

}  // namespace testsupport
