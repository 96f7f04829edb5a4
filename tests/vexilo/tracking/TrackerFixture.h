// The fixture of the tracker's tests: a simulated desktop, a tracker on it, and every window
// event it sends written down as a line ("appeared 1000", "disappeared 1000", "changed 1000",
// "preview 1000", "banner").
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/tracking/WindowTracker.h"

namespace testsupport {

// Turns each event alternative into the fixture's event line. std::visit needs an overload for
// every alternative, so a new WindowEvent kind will not compile here until it is given a line.
inline std::string describe(const vexilo::WindowEvent& event) {
    struct Describe {
        std::string operator()(const vexilo::WindowAppeared& e) const {
            return "appeared " + std::to_string(e.window.id());
        }
        std::string operator()(const vexilo::WindowDisappeared& e) const {
            return "disappeared " + std::to_string(e.id);
        }
        std::string operator()(const vexilo::WindowChanged& e) const {
            return "changed " + std::to_string(e.window.id());
        }
        std::string operator()(const vexilo::PreviewCaptured& e) const {
            return "preview " + std::to_string(e.id);
        }
        std::string operator()(const vexilo::NotificationBannerChanged&) const { return "banner"; }
    };
    return std::visit(Describe{}, event);
}

class TrackerFixture : public DesktopFixture {
  protected:
    TrackerFixture() {
        // Subscribes in the constructor so every event from the first track on is seen. Each event
        // is kept both as its line, for takeEvents, and whole, for tests that read its fields.
        subscription = tracker->events().subscribe([this](const vexilo::WindowEvent& event) {
            events.push_back(describe(event));
            received.push_back(event);
        });
    }
    // Tears down in order: stop tracking, cancel the subscription so late events are not recorded,
    // drain the runtime so queued work finishes while the fixture still exists, then clear the
    // library's headless flag, which a test may have set.
    ~TrackerFixture() override {
        tracker->stopTracking();
        subscription.cancel();
        runtime.runUntilIdle();
        vexilo::setLibraryHeadless(false);
    }

    static platform::appkit::NSRunningApplicationRef appOf(pid_t pid) {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    }
    // Sorted, so comparisons do not depend on the order in which the tracker stores windows.
    std::vector<platform::cg::CGWindowID> storedIDs(pid_t pid) const {
        std::vector<platform::cg::CGWindowID> ids;
        for (const auto& window : tracker->windowsForPID(pid)) ids.push_back(window.id());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::optional<vexilo::CapturedWindow> stored(platform::cg::CGWindowID id) const {
        return tracker->repository()->windowWithID(id);
    }
    // Tracks the application now and waits for the track.
    void track(pid_t pid) { (void)runtime.runBlocking(tracker->trackApplication(appOf(pid))); }
    // The events since the last call.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }

    // A tracker per test, created by the member initialiser before the constructor body subscribes
    // to it.
    std::shared_ptr<vexilo::WindowTracker> tracker = vexilo::WindowTracker::create();
    std::vector<std::string> events;
    std::vector<vexilo::WindowEvent> received;
    platform::runtime::Subscription subscription;
};

}  // namespace testsupport
