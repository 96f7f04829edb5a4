// The application delegate on the simulated machine in virtual time: launch with and without the
// Accessibility grant, the onboarding window's life, the bootstrap once, the end of a hover when
// another application becomes active, and termination.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/shell/AppDelegate.h"
#include "app/shell/VistrelApp.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/Inspector.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/input/Person.h"
#include "sim/systemsettings/SystemSettings.h"
#include "tests/app/shell/DelegateFixture.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/app/shell/StripDesktop.h"
#include "tests/support/ConfigDirectory.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

namespace appkit = platform::appkit;
namespace events = platform::appkit::events;
using namespace std::chrono_literals;
using vistrel::AppDelegate;

// Helpers drive the onboarding window the way a person would: through the notification centre, the
// close button and clicks at text positions. They then run the main queue until idle so the
// effects are visible.
class AppDelegateTest : public testsupport::DelegateFixture {
  protected:
    void requestOnboarding() {
        platform::foundation::NSNotificationCenter::defaultCenter().postNotificationName(
            std::string(vistrel::kRequestShowOnboardingNotification), nullptr);
        runtime.runUntilIdle();
    }
    void closeOnboardingWithButton() {
        ASSERT_TRUE(delegate->onboardingWindow());
        ASSERT_TRUE(person.pressCloseButton(
            static_cast<platform::cg::CGWindowID>(delegate->onboardingWindow()->windowNumber())));
        runtime.runUntilIdle();
    }
    // The open onboarding window's view tree, up to date.
    platform::ui::ViewHost& host() {
        // Rebuilding first makes the inspector see the latest onboarding step.
        auto& host = delegate->onboardingWindow()->contentView()->host();
        host.rebuildIfNeeded();
        return host;
    }
    bool shows(const std::string& text) {
        return platform::ui::Inspector(host()).findText(text).has_value();
    }
    // Moves the pointer onto the text in the onboarding window and clicks there.
    void press(const std::string& label) {
        const auto text = platform::ui::Inspector(host()).findText(label);
        ASSERT_TRUE(text) << label;
        const auto local = text->frame();
        // The text's centre is converted from window-local to global coordinates through the
        // window number. A resting time of 0 moves the pointer there without a dwell before the
        // click.
        const auto at = person.globalPoint(
            static_cast<platform::cg::CGWindowID>(delegate->onboardingWindow()->windowNumber()),
            {local.origin.x + local.size.width / 2, local.origin.y + local.size.height / 2});
        ASSERT_TRUE(at);
        person.rest(*at, std::chrono::milliseconds(0));
        person.click();
        runtime.runUntilIdle();
    }
    static bool libraryTracks() { return vexilo::Vexilo::shared()->tracker()->isTracking(); }
    bool persistedCompletion() const {
        // Defaults are reread from the file, so the check proves the completion flag was written
        // out, not only held in memory.
        platform::foundation::NSUserDefaults reread(config.defaultsFile());
        return reread.boolForKey(vistrel::kHasCompletedOnboardingKey);
    }
};

// With the grant at launch, nothing is shown, but everything starts. There is one global event
// monitor, for moves over other applications' windows, and one local monitor, for moves over the
// application's own.
TEST_F(AppDelegateTest, LaunchWithTheGrantBootstrapsWithoutAWindow) {
    launch(true);

    EXPECT_EQ(appkit::NSApplication::shared().activationPolicy(),
              appkit::NSApplicationActivationPolicyAccessory);
    ASSERT_TRUE(delegate->statusItem());
    EXPECT_EQ(delegate->statusItem()->length(), appkit::NSSquareStatusItemLength);
    EXPECT_FALSE(delegate->onboardingWindow());
    EXPECT_TRUE(persistedCompletion());
    EXPECT_TRUE(delegate->didBootstrapApp());
    EXPECT_TRUE(libraryTracks());
    ASSERT_TRUE(delegate->coordinator());
    EXPECT_TRUE(delegate->appActivationObserver());
    EXPECT_TRUE(delegate->permissions()->pollTask());
    EXPECT_TRUE(vistrel::ThumbnailGenerator::shared());
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 1u) << "moves over others";
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 1u) << "moves over ours";
}

TEST_F(AppDelegateTest, LaunchWithoutTheGrantOpensTheOnboardingAndStartsNothing) {
    launch(false);

    const auto window = delegate->onboardingWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Welcome to Vistrel 2");
    // The content keeps the size the application gave it; the title bar is added above it.
    EXPECT_EQ(window->contentView()->frame(), (platform::cg::CGRect{{0, 0}, {700, 560}}));
    // The title bar adds 28 points, so a 700 × 560 content area gives a 700 × 588 frame.
    EXPECT_EQ(window->contentRectForFrameRect(window->frame()).size,
              (platform::cg::CGSize{700, 560}));
    EXPECT_EQ(window->frame().size, (platform::cg::CGSize{700, 588}));
    EXPECT_EQ(window->level(), appkit::NSFloatingWindowLevel);
    EXPECT_FALSE(window->isReleasedWhenClosed());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    const auto screen = appkit::NSScreen::mainScreen()->frame();
    // Horizontally centred on the main screen: half of 700 is 350, and one point of rounding is
    // allowed.
    EXPECT_NEAR(window->frame().origin.x + 350, screen.origin.x + screen.size.width / 2, 1);
    EXPECT_EQ(window->delegate(), delegate);
    EXPECT_FALSE(delegate->didBootstrapApp());
    EXPECT_FALSE(libraryTracks());
    EXPECT_FALSE(persistedCompletion());
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 0u);
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 0u);

    // The poll finds the grant; that alone starts nothing.
    world.permissions().setAccessibilityEnabled(true);
    // Three seconds is enough for the permission poll to see the grant. A grant by itself still
    // starts neither the bootstrap, the library's tracking, nor the coordinator.
    runtime.advance(3s);
    EXPECT_TRUE(delegate->permissions()->accessibilityGranted());
    EXPECT_FALSE(delegate->didBootstrapApp());
    EXPECT_FALSE(libraryTracks());
    EXPECT_FALSE(delegate->coordinator());
}

// Closing after the welcome step and without the grant drops the window. A later request builds a
// new window, starting again at the welcome step.
TEST_F(AppDelegateTest, ClosingWithoutTheGrantForgetsTheWindowAndTheNextRequestStartsAtWelcome) {
    launch(false);
    const auto first = delegate->onboardingWindow();
    press("Get Started");
    ASSERT_TRUE(shows("Accessibility Access"));
    closeOnboardingWithButton();
    EXPECT_FALSE(delegate->onboardingWindow());
    EXPECT_FALSE(delegate->didBootstrapApp());
    EXPECT_FALSE(persistedCompletion());

    requestOnboarding();
    ASSERT_TRUE(delegate->onboardingWindow());
    EXPECT_NE(delegate->onboardingWindow(), first) << "a new window";
    EXPECT_TRUE(delegate->onboardingWindow()->isVisible());
    EXPECT_TRUE(shows("Get Started")) << "a new onboarding, at the welcome step";
    EXPECT_FALSE(delegate->didBootstrapApp());
}

// The first close with the grant bootstraps. The second, after another request, keeps the same
// coordinator, so no second bootstrap happens.
TEST_F(AppDelegateTest, ClosingWithTheGrantBootstrapsOnceThenRestartsTheMonitor) {
    launch(false);
    world.permissions().setAccessibilityEnabled(true);
    postActivation();
    closeOnboardingWithButton();
    EXPECT_TRUE(delegate->didBootstrapApp());
    EXPECT_TRUE(persistedCompletion());
    const auto coordinator = delegate->coordinator();
    ASSERT_TRUE(coordinator);

    requestOnboarding();
    closeOnboardingWithButton();
    EXPECT_EQ(delegate->coordinator(), coordinator);
    EXPECT_FALSE(delegate->onboardingWindow());
}

// Completion without the grant still bootstraps and persists the flag. The global monitor cannot
// install, and a new onboarding window appears.
TEST_F(AppDelegateTest, CompletionsBootstrapOnceThenRestartTheMonitorAndASecondClosesNothing) {
    launch(false);
    const auto window = delegate->onboardingWindow();
    delegate->onboardingDidComplete();
    runtime.runUntilIdle();
    EXPECT_FALSE(window->isVisible());
    // Kept: completing without the grant bootstraps; the monitor cannot start and the
    // onboarding opens again through the coordinator's request.
    EXPECT_TRUE(delegate->didBootstrapApp());
    EXPECT_TRUE(persistedCompletion());
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 0u) << "refused";
    ASSERT_TRUE(delegate->onboardingWindow());
    EXPECT_NE(delegate->onboardingWindow(), window);
    const auto coordinator = delegate->coordinator();

    // With the grant the next completion closes the reopened window and restarts the monitor,
    // which installs what it was refused before.
    world.permissions().setAccessibilityEnabled(true);
    // Once the grant is present, the next completion closes the reopened window and reinstalls the
    // monitors. A third completion finds nothing to close and leaves exactly one monitor of each
    // kind.
    postActivation();
    const auto reopened = delegate->onboardingWindow();
    delegate->onboardingDidComplete();
    runtime.runUntilIdle();
    EXPECT_FALSE(reopened->isVisible());
    EXPECT_FALSE(delegate->onboardingWindow());
    EXPECT_EQ(delegate->coordinator(), coordinator) << "no second bootstrap";
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 1u);
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 1u);

    // A second completion in a row: nothing to close, and the restart leaves one of each.
    delegate->onboardingDidComplete();
    runtime.runUntilIdle();
    EXPECT_FALSE(delegate->onboardingWindow());
    EXPECT_EQ(delegate->coordinator(), coordinator);
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 1u);
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 1u);
}

// Repeated requests while the window is open reuse the same window.
TEST_F(AppDelegateTest, TwoShowRequestsMakeOneWindow) {
    launch(false);
    const auto window = delegate->onboardingWindow();
    requestOnboarding();
    requestOnboarding();
    EXPECT_EQ(delegate->onboardingWindow(), window);
}

// The level is lowered by hand. Going to another application and back must restore the floating
// level and make the window key again.
TEST_F(AppDelegateTest, BecomingActiveRaisesTheOnboardingWindowToTheFloatingLevel) {
    launch(false);
    const auto window = delegate->onboardingWindow();
    window->setLevel(appkit::NSNormalWindowLevel);
    world.activate(finder);
    runtime.runUntilIdle();
    world.activate(own);
    runtime.runUntilIdle();
    EXPECT_EQ(window->level(), appkit::NSFloatingWindowLevel);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(appkit::NSApplication::shared().isActive());
}

TEST_F(AppDelegateTest, AnotherApplicationsActivationEndsTheHoverAndOwnActivationDoesNot) {
    launch(true);
    const auto coordinator = delegate->coordinator();
    ASSERT_TRUE(coordinator);
    std::vector<std::string> calls;
    coordinator->monitor()->onHoverEnded = [&] {
        calls.push_back(std::string("hover ended") +
                        (coordinator->hoverTask() && coordinator->hoverTask()->isCancelled()
                             ? " after the cancel"
                             : ""));
    };
    // A hover whose load leaves its task behind.
    coordinator->handleGroupHovered(
        vistrel::StagePanelCoordinator::Group{{{0, 0}, {10, 10}}, {4242}});
    runtime.runUntilIdle();
    ASSERT_TRUE(coordinator->hoverTask());

    // Activating the application itself must not end the hover. Activating another application
    // must end it only after the hover task is already cancelled.
    world.activate(own);
    runtime.runUntilIdle();
    EXPECT_TRUE(calls.empty());

    world.activate(finder);
    runtime.runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"hover ended after the cancel"});
    ASSERT_TRUE(coordinator->hoverTask());
    EXPECT_TRUE(coordinator->hoverTask()->isCancelled());
}

// After quitting from the onboarding, the permission poll and activation observer are gone, and
// the notification centre has exactly one observer fewer. The status item's button is removed, and
// no bootstrap ever ran.
TEST_F(AppDelegateTest, QuitBeforeTheBootstrapStopsMonitoringAndRemovesTheStatusItem) {
    launch(false);
    const auto item = delegate->statusItem();
    ASSERT_TRUE(item->button());
    press("Get Started");
    const auto observers =
        platform::foundation::NSNotificationCenter::defaultCenter().observerCount();

    // The onboarding's "Quit" goes to the shared application, which terminates.
    press("Quit");
    EXPECT_TRUE(appkit::NSApplication::shared().isTerminated());

    EXPECT_FALSE(delegate->permissions()->pollTask());
    EXPECT_FALSE(delegate->permissions()->activationObserver());
    EXPECT_EQ(platform::foundation::NSNotificationCenter::defaultCenter().observerCount(),
              observers - 1);
    EXPECT_FALSE(item->button());
    EXPECT_FALSE(delegate->didBootstrapApp());
    EXPECT_FALSE(libraryTracks());
}

TEST_F(AppDelegateTest, TheShellsActivationGoesToTheSharedApplication) {
    launch(false);
    world.activate(finder);
    runtime.runUntilIdle();
    vistrel::activateApplicationIgnoringOtherApps();
    runtime.runUntilIdle();
    EXPECT_EQ(world.frontmost(), own);
}

TEST_F(AppDelegateTest, TheEntryRunsTheApplicationWithItsDelegateUntilQuit) {
    world.permissions().setAccessibilityEnabled(true);
    std::size_t itemsWhileRunning = 0;
    // The block runs only once `main` is running the application. It records the status bar's
    // items at that moment and then terminates, which returns control to the checks below.
    platform::runtime::mainQueue().async([&] {
        itemsWhileRunning = appkit::NSStatusBar::systemStatusBar().items().size();
        appkit::NSApplication::shared().terminate();
    });
    vistrel::VistrelApp::main();

    EXPECT_TRUE(appkit::NSApplication::shared().isTerminated());
    EXPECT_EQ(appkit::NSApplication::shared().activationPolicy(),
              appkit::NSApplicationActivationPolicyAccessory);
    EXPECT_EQ(itemsWhileRunning, 1u);
    EXPECT_TRUE(appkit::NSStatusBar::systemStatusBar().items().empty()) << "removed at the end";
    EXPECT_TRUE(persistedCompletion());
}

// Two applications with a window each, Safari in front and Mail in the Stage Manager strip.
class StripDesktopTest : public AppDelegateTest {
  protected:
    // Running until idle lets the strip desktop settle before any test acts.
    StripDesktopTest() { runtime.runUntilIdle(); }

    // Rests the pointer on Mail's tile for a second; whether the panel shows.
    bool restOnMailsTile() {
        std::optional<sim::StageTile> tile;
        // The last tile belonging to Mail is the one used. Resting on its centre for a second
        // gives the hover time to show the panel.
        for (const auto& t : world.stageManager().tiles()) {
            if (t.application == desktop.mail) tile = t;
        }
        if (!tile) return false;
        person.rest(platform::cg::CGPoint{tile->frame.origin.x + tile->frame.size.width / 2,
                                          tile->frame.origin.y + tile->frame.size.height / 2},
                    1s);
        const auto panel = delegate->coordinator()->panel()->panel();
        return panel && panel->isVisible();
    }

    testsupport::StripDesktop desktop{world};
};

// The panel shows; then another application becomes active: the hover ends first (its task
// cancelled, the panel still showing), and the panel hides after it.
TEST_F(StripDesktopTest, AnotherApplicationBecomingActiveEndsTheHoverBeforeThePanelHides) {
    launch(true);
    // The two seconds before the hover cover the library's first scan.
    runtime.advance(2s);  // the library's first scan
    ASSERT_TRUE(restOnMailsTile());
    const auto coordinator = delegate->coordinator();
    ASSERT_TRUE(coordinator->hoverTask());
    std::vector<std::string> seen;
    coordinator->monitor()->onHoverEnded = [&] {
        seen.push_back(std::string("hover ended, task ") +
                       (coordinator->hoverTask()->isCancelled() ? "cancelled" : "running") +
                       ", panel " + (coordinator->panel()->currentApp() ? "showing" : "hidden"));
    };

    world.activate(finder);
    runtime.runUntilIdle();

    // The hover-end callback sees the task already cancelled and the panel still showing. Hiding
    // comes only after the callback.
    EXPECT_EQ(seen, std::vector<std::string>{"hover ended, task cancelled, panel showing"});
    EXPECT_FALSE(coordinator->panel()->currentApp()) << "hidden after the hover ended";
}

// A new user's first launch, through the machine alone: the two grants asked for and given in
// System Settings, "Finish", and then the hover panel working.
class FirstLaunchTest : public StripDesktopTest {
  protected:
    // Screen recording starts out refused, so the onboarding has to ask for it as well.
    FirstLaunchTest() { world.permissions().setScreenCaptureGranted(false); }

    bool inFront(const std::shared_ptr<appkit::NSWindow>& window) const {
        return window->level() == appkit::NSFloatingWindowLevel && window->isKeyWindow() &&
               world.frontmost() == own;
    }

    sim::SystemSettings system{world, world.permissions()};
};

TEST_F(FirstLaunchTest, ANewUserGivesBothGrantsFinishesAndThePanelWorks) {
    launch(false);
    const auto window = delegate->onboardingWindow();
    ASSERT_TRUE(window);
    press("Get Started");

    // Accessibility: the system's prompt over the lowered window, System Settings from it.
    press("Request Access");
    EXPECT_EQ(window->level(), appkit::NSNormalWindowLevel);
    ASSERT_TRUE(system.promptWindow());
    ASSERT_TRUE(system.openSettingsFromPrompt());
    runtime.runUntilIdle();
    ASSERT_TRUE(system.settingsWindow());
    EXPECT_EQ(system.shownPane(), "Privacy_Accessibility");
    EXPECT_FALSE(inFront(window));

    // The grant: the poll finds it within a second and brings the window forward.
    world.permissions().setAccessibilityEnabled(true);
    const auto granted = runtime.now();
    // The poll must bring the window back in front within one second of the grant.
    ASSERT_TRUE(runtime.runUntil([&] { return inFront(window); }, 1s));
    const auto forward = runtime.now();
    EXPECT_LE(forward - granted, 1s);
    EXPECT_TRUE(shows("Accessibility Granted"));
    EXPECT_FALSE(delegate->didBootstrapApp()) << "a grant alone starts nothing";
    // The "Accessibility Granted" step is still showing 599ms after the window came forward. One
    // more millisecond makes 600ms before the next press.
    runtime.advanceTo(forward + 599ms);
    EXPECT_TRUE(shows("Accessibility Granted"));
    runtime.advance(1ms);

    // Screen Recording: asked for, back without the grant, then given.
    press("Request Access");
    EXPECT_TRUE(shows("Checking\u2026"));
    // Leaving for another application and coming back without the grant turns "Checking…" back
    // into "Request Access". After the grant, "Finish" appears within two seconds.
    world.activate(finder);  // away to look, and back without the grant
    runtime.runUntilIdle();
    world.activate(own);
    runtime.runUntilIdle();
    EXPECT_TRUE(shows("Request Access"));
    world.permissions().setScreenCaptureGranted(true);
    ASSERT_TRUE(runtime.runUntil([&] { return shows("Finish"); }, 2s));
    EXPECT_FALSE(delegate->didBootstrapApp());
    // Only "Finish" bootstraps: the window closes, and the panel then works on Mail's tile.
    press("Finish");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(delegate->onboardingWindow());
    ASSERT_TRUE(delegate->didBootstrapApp());

    // Resting on Mail's tile shows the panel.
    runtime.advance(1s);
    EXPECT_TRUE(restOnMailsTile());
}

}  // namespace
