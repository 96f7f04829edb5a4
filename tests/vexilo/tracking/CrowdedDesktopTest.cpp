// The facade's first scan of generated desktops (applications of equal numbers of windows and
// the Dock), as the application starts it: the platform calls it makes, counted by name, are
// the ones the library's design asks for on a desktop of that size, so that a change that drops
// or adds a call fails at once; and on a desktop of 2,000 windows what it publishes (its events,
// its store) is what a fresh discovery of the machine finds.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "sim/GeneratedDesktop.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/tracking/ProcessWatcher.h"
#include "vexilo/tracking/Vexilo.h"
#include "vexilo/tracking/WindowTracker.h"

namespace {

namespace cg = platform::cg;
using namespace std::chrono_literals;
using vexilo::CapturedWindow;

// One machine with a generated desktop and a facade whose first scan has run.
struct Scan {
    Scan(std::size_t applications, std::size_t windowsEach)
        : desktop(sim::generateDesktop(world, applications, windowsEach)) {
        runtime.runUntilIdle();
        facade = vexilo::Vexilo::create();
        subscription = facade->events().subscribe(
            [this](const vexilo::WindowEvent& event) { events.push_back(event); });
        runtime.runUntilIdle();
        world.clearJournal();
        facade->start();
        const std::size_t windows = applications * windowsEach;
        EXPECT_TRUE(runtime.runUntil([&] { return appeared() >= windows; }, 1h));
        runtime.runUntilIdle();
        for (const auto& entry : world.journal()) ++calls[entry.call];
    }
    ~Scan() {
        facade->stop();
        subscription.cancel();
        runtime.runUntilIdle();
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    std::size_t appeared() const {
        std::size_t n = 0;
        for (const auto& e : events) n += std::holds_alternative<vexilo::WindowAppeared>(e);
        return n;
    }

    sim::World world;
    sim::Installation installed{world, sim::InstallTime::deterministic};
    platform::runtime::DeterministicRuntime& runtime = installed.deterministicRuntime();
    std::vector<sim::GeneratedApplication> desktop;
    std::shared_ptr<vexilo::Vexilo> facade;
    platform::runtime::Subscription subscription;
    std::vector<vexilo::WindowEvent> events;
    std::map<std::string, long> calls;
};

TEST(CrowdedDesktopTest, AScanMakesTheCallsItsDesignAsksForAtEverySize) {
    struct Case {
        const char* name;
        long applications, windowsEach;
    };
    for (const Case& c : {Case{"4 applications of 3 windows", 4, 3},
                          Case{"9 applications of 5 windows", 9, 5}}) {
        SCOPED_TRACE(c.name);
        const long a = c.applications, n = a * c.windowsEach;
        Scan scan(static_cast<std::size_t>(a), static_cast<std::size_t>(c.windowsEach));
        // Per application: one shareable-content request, and an accessibility pass that reads
        // the window list twice (its descriptors, its on-screen Spaces) and asks the Spaces of
        // every on-screen window of the list (n each), and probes 1,000 remote tokens. Per
        // window: one preview capture, its display and its Spaces read once. Every window that
        // appears makes the facade ask the platform for each tracked process's application and
        // its activation policy (the a applications and our own process: 2 (a + 1) each), over
        // the start's and each application's own asks.
        const std::map<std::string, long> expected = {
            {"getShareableContent", a},
            {"CGWindowListCopyWindowInfo", 2 * a},
            {"CGSCopySpacesForWindows", a * n + n},
            {"_AXUIElementCreateWithRemoteToken", 1000 * a},
            {"CGSHWCaptureWindowList", n},
            {"CGGetDisplaysWithRect", n},
            {"NSRunningApplication", 2 * n * (a + 1) + 3 * a + 2},
        };
        for (const auto& [call, count] : expected) {
            EXPECT_EQ(scan.calls[call], count) << call;
        }
    }
}

// What a record shows to the library's users, its preview aside.
std::string shown(const CapturedWindow& w) {
    const auto& f = w.fields();
    return std::to_string(f.id) + " " + f.title.value_or("-") + " " +
           f.ownerBundleID.value_or("-") + " " + std::to_string(f.ownerPID) + " (" +
           std::to_string(f.bounds.origin.x) + ", " + std::to_string(f.bounds.origin.y) + ", " +
           std::to_string(f.bounds.size.width) + ", " + std::to_string(f.bounds.size.height) +
           ") " + std::to_string(f.isMinimized) + std::to_string(f.isFullscreen) +
           std::to_string(f.isOwnerHidden) + std::to_string(f.isVisible) + " " +
           std::to_string(f.owningDisplayID.value_or(0)) + " " +
           std::to_string(f.desktopSpace.value_or(-1)) + " " + f.subrole.value_or("-") + " " +
           std::to_string(f.closeButton != nullptr) + std::to_string(w.cachedPreview() != nullptr);
}

TEST(CrowdedDesktopTest, OnTwoThousandWindowsTheStoreAndTheEventsAreWhatAFreshDiscoveryFinds) {
    Scan scan(200, 10);
    // Each window appeared once, with the record the store holds; nothing else was published.
    std::map<cg::CGWindowID, std::string> appeared;
    std::size_t others = 0;
    for (const auto& event : scan.events) {
        if (const auto* a = std::get_if<vexilo::WindowAppeared>(&event)) {
            EXPECT_TRUE(appeared.emplace(a->window.id(), shown(a->window)).second);
        } else if (!std::holds_alternative<vexilo::PreviewCaptured>(event)) {
            ++others;
        }
    }
    EXPECT_EQ(others, 0u);
    std::map<cg::CGWindowID, std::string> stored;
    for (const auto& w : scan.facade->tracker()->repository()->allWindows()) {
        stored.emplace(w.id(), shown(w));
    }
    EXPECT_EQ(stored.size(), 2000u);
    EXPECT_EQ(appeared, stored);

    std::map<cg::CGWindowID, std::string> fresh;
    const vexilo::WindowDiscovery discovery{std::make_shared<vexilo::WindowRepository>(), {}, {}};
    for (const auto& app : vexilo::ProcessWatcher::regularApplications()) {
        for (const auto& w : scan.runtime.runBlocking(discovery.discover(app))) {
            fresh.emplace(w.id(), shown(w));
        }
    }
    EXPECT_EQ(stored, fresh);
}

}  // namespace
