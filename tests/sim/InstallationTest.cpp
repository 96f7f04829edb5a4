/*
 * Checks that a sim::Installation points every platform backend slot and the runtime at one
 * sim::World, and empties them again when it ends. The helper `slots` reads each slot's installed
 * pointer at the moment it is called, so `expectEverySlot` reports the current state. The tests
 * cover two worlds installed one after the other and two installed at once with the earlier one
 * removed first. They also cover a clock the test installs during an installation, a World
 * destroyed before its Installation, and backends removed before the runtime. The last test checks
 * that an event monitor's handler is released along with its machine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/URLOpening.h"
#include "platform/appkit/WindowServerConnection.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXRemoteToken.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/Backend.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/String.h"
#include "platform/cg/CGDisplay.h"
#include "platform/cg/CGSession.h"
#include "platform/cg/ScreenCaptureAccess.h"
#include "platform/cg/WindowServerBackend.h"
#include "platform/processmanager/ProcessManager.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Runtime.h"
#include "platform/sck/Backend.h"
#include "platform/servicemanagement/SMAppService.h"
#include "platform/skylight/SkyLight.h"
#include "sim/Installation.h"
#include "sim/World.h"

namespace {

namespace rt = platform::runtime;

// The slots an installation fills, each with whether it holds a backend now.
std::vector<std::pair<std::string, bool>> slots() {
    // Each entry asks its slot at call time, so one call gives a snapshot of all sixteen slots.
    // The runtime is not in this list; the tests check it on its own through
    // `rt::installedRuntime()`.
    return {
        {"ax", platform::ax::installedBackend() != nullptr},
        {"trust", platform::ax::installedTrustBackend() != nullptr},
        {"remote tokens", platform::ax::installedRemoteTokenBackend() != nullptr},
        {"workspace", platform::appkit::installedBackend() != nullptr},
        {"screens", platform::appkit::installedScreenBackend() != nullptr},
        {"URL opening", platform::appkit::installedURLOpeningBackend() != nullptr},
        {"window-server connection",
         platform::appkit::installedWindowServerConnection() != nullptr},
        {"window server", platform::cg::installedWindowServerBackend() != nullptr},
        {"displays", platform::cg::installedDisplayBackend() != nullptr},
        {"session", platform::cg::installedSessionBackend() != nullptr},
        {"screen capture grant", platform::cg::installedScreenCaptureBackend() != nullptr},
        {"preferences", platform::cf::installedPreferencesBackend() != nullptr},
        {"skylight", platform::skylight::installedBackend() != nullptr},
        {"process manager", platform::processmanager::installedBackend() != nullptr},
        {"screen-capture framework", platform::sck::installedBackend() != nullptr},
        {"login items", platform::servicemanagement::installedLoginItemBackend() != nullptr},
    };
}

void expectEverySlot(bool filled) {
    // Streaming the slot's name labels any failure, so a slot left filled or left empty is named
    // in the test output.
    for (const auto& [name, installed] : slots()) EXPECT_EQ(installed, filled) << name;
}

TEST(Installation, TwoWorldsOneAfterTheOtherEachFillAndEmptyEverySlot) {
    // The second round would catch anything the first round's Installation left behind. Each
    // round's title is different, so a slot still answering from round 0 would return "Round 0"
    // instead of "Round 1".
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sim::World world;
        const pid_t mail = world.launchApp({.name = "Mail"});
        const std::string title = "Round " + std::to_string(round);
        const auto window = world.openWindow(mail, {.title = title});
        {
            // The Installation lives only inside this block, so its destructor runs at the closing
            // brace and the checks after the block see the emptied slots.
            sim::Installation installed(world, sim::InstallTime::deterministic);
            expectEverySlot(true);
            ASSERT_NE(rt::installedRuntime(), nullptr);
            // The slots answer from this World, not an earlier one.
            platform::cf::TypeRef value;
            // Reading the title through the platform call, not through World, proves the
            // accessibility slot is routed to this round's World.
            ASSERT_EQ(platform::ax::AXUIElementCopyAttributeValue(
                          world.windowElement(window), platform::ax::kAXTitleAttribute, &value),
                      platform::ax::kAXErrorSuccess);
            EXPECT_TRUE(platform::cf::CFEqual(value, platform::cf::makeString(title)));
        }
        // Both checks run after the inner block's Installation has been destroyed, with `world`
        // still alive, so they test the Installation's teardown and not the World's.
        expectEverySlot(false);
        EXPECT_EQ(rt::installedRuntime(), nullptr);
    }
}

TEST(Installation, TakesOutOnlyWhatItPutInWhenAnotherWorldCameMeanwhile) {
    sim::World first, second;
    auto a = first.install();
    auto b = second.install();
    // `a` was installed first, but removing it must leave `b`'s backends in every slot, not clear
    // them.
    a.uninstall();
    expectEverySlot(true);  // `second`'s
    b.uninstall();
    expectEverySlot(false);
}

TEST(Installation, AClockTheTestInstalledMeanwhileStays) {
    // The clock current before any installation, kept to confirm it comes back.
    rt::Clock& real = rt::currentClock();
    sim::World world;
    {
        sim::Installation installed(world, sim::InstallTime::manualClock);
        // A manual-clock installation makes its own clock the current one.
        EXPECT_EQ(&rt::currentClock(), &installed.manualClock());
        installed.uninstall();
        EXPECT_EQ(&rt::currentClock(), &real) << "its own clock goes with it";
    }
    // A clock owned by the test, not by any installation.
    auto own = std::make_shared<rt::ManualClock>();
    {
        sim::Installation installed(world, sim::InstallTime::manualClock);
        // The test installs its own clock while the installation still holds the slot; the
        // installation's destructor must then leave this clock in place.
        rt::installClock(own);
    }
    // The installation's teardown did not replace the test's clock with the earlier real one.
    EXPECT_EQ(&rt::currentClock(), own.get());
    // Passing nullptr hands the clock slot back, so the test's ManualClock is not left installed.
    rt::installClock(nullptr);
}

TEST(Installation, AWorldThatGoesFirstTakesItsBackendsAlongAndLeavesTheInstallationInert) {
    // Default-constructed with no World; it is given one by assignment inside the block.
    sim::Installation late;
    {
        sim::World shortLived;
        // The installation outlives `shortLived`, so the World's destruction, not the
        // Installation's, must empty the slots.
        late = shortLived.install();
        expectEverySlot(true);
    }
    expectEverySlot(false);
    // By now the installation has nothing left to remove; this call must still be accepted on the
    // inert object.
    late.uninstall();
}

TEST(Installation, TheBackendsCanGoBeforeTheRuntime) {
    sim::World world;
    sim::Installation installed(world, sim::InstallTime::deterministic);
    // Takes out only the backends, leaving the deterministic runtime installed until the full
    // uninstall below.
    installed.uninstallBackends();
    expectEverySlot(false);
    EXPECT_EQ(rt::installedRuntime(), &installed.deterministicRuntime());
    installed.uninstall();
    EXPECT_EQ(rt::installedRuntime(), nullptr);
}

// An event monitor's handler holds what the application gave it; once its machine is gone,
// so is the handler, though the thread that delivered through it keeps no list of its own.
TEST(Installation, AMonitorThatDeliveredLetsGoOfItsHandlerWithItsMachine) {
    namespace appkit = platform::appkit;
    // The handler will hold the only strong reference to this int; `watch` shows whether that
    // handler has been destroyed.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    {
        sim::World world;
        sim::Installation installed(world, sim::InstallTime::deterministic);
        // `held` is moved into the lambda, so the test's own pointer is empty and only the handler
        // keeps the int alive.
        const auto monitor = appkit::NSEvent::addGlobalMonitorForEventsMatchingMask(
            appkit::NSEventMaskMouseMoved,
            [held = std::move(held)](const appkit::NSEvent&) { ++*held; });
        ASSERT_TRUE(monitor.has_value());
        const appkit::NSEvent moved(appkit::NSEventTypeMouseMoved, {10, 10});
        // Delivery on the global route returns how many handlers ran; one means the monitor was
        // registered and called.
        EXPECT_EQ(appkit::events::deliver(moved, appkit::events::Route::global), 1u);
    }
    // The World and Installation are gone at the closing brace above, so an unexpired pointer
    // means something still holds the handler.
    EXPECT_TRUE(watch.expired()) << "the handler outlived its machine";
}

}  // namespace
