/*
 * Tests ProcessWatcher, which turns workspace notifications into ProcessEvents on its events()
 * stream. It also reconciles launches and quits it missed, in a tick that runs on the main thread.
 * watch() makes a watcher and records each event as its kind plus pid. The tick runs only when the
 * main thread wakes and then runs out of work, and at most once a second. That second is measured
 * on a clock unmoved by setting the date. The tick compares the running-application count before
 * reading the full list. Accessory applications give no launch or activation events, but their
 * termination is reported.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/Executor.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/tracking/ProcessWatcher.h"

namespace {

namespace appkit = platform::appkit;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using vexilo::ProcessEvent;
using vexilo::ProcessWatcher;

class ProcessWatcherTest : public testsupport::DesktopFixture {
  protected:
    void watch() {
        watcher = ProcessWatcher::make();
        // The subscription is held by the fixture, so events arrive only while it and the watcher
        // live. Space changes carry no pid.
        subscription = watcher->events().subscribe([this](const ProcessEvent& e) {
            std::string text = std::string(vexilo::toString(e.kind()));
            if (e.kind() != ProcessEvent::Kind::spaceChanged) text += " " + std::to_string(e.pid());
            events.push_back(text);
        });
    }

    // The main thread wakes for something else: its queue runs out of work again.
    void wakeMainThread() {
        // An empty block wakes the main run loop. Once it drains, the watcher's tick gets its
        // chance to run.
        rt::mainQueue().async([] {});
        runtime.runUntilIdle();
    }

    // Counts every runningApplications call in the journal, the count check included.
    std::size_t listReads() const {
        std::size_t count = 0;
        for (const auto& e : world.journal()) count += e.call == "runningApplications";
        return count;
    }

    pid_t mail = world.launchApp({.name = "Mail"});
    // An accessory application running from the start, used to show which events that policy
    // produces.
    pid_t helper = world.launchApp(
        {.name = "Helper", .policy = appkit::NSApplicationActivationPolicyAccessory});
    pid_t photos = world.launchApp({.name = "Photos"});
    std::shared_ptr<ProcessWatcher> watcher;
    rt::Subscription subscription;
    std::vector<std::string> events;
};

TEST_F(ProcessWatcherTest, ReportsTheNotificationsThatCountForEachActivationPolicy) {
    using appkit::NSRunningApplicationRef;
    using platform::foundation::NSUserInfo;
    const std::string key(appkit::NSWorkspaceApplicationKey);
    const std::string m = std::to_string(mail), h = std::to_string(helper),
                      p = std::to_string(photos);
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    // In this order: each case starts from the desktop the ones before it left.
    const std::vector<Case> cases = {
        {"a regular launch",
         [this] { world.launchApp({.name = "Notes", .pid = 900}); },
         {"applicationWillLaunch 900", "applicationLaunched 900"}},
        {"an accessory launch",
         [this] {
             world.launchApp(
                 {.name = "Agent", .policy = appkit::NSApplicationActivationPolicyAccessory});
         },
         {}},
        {"activating one regular application after another",
         [this] {
             world.activate(mail);
             // Activating Photos first deactivates Mail, so the three events come in this order.
             world.activate(photos);
         },
         {"applicationActivated " + m, "applicationDeactivated " + m, "applicationActivated " + p}},
        {"activating an accessory application",
         [this] { world.activate(helper); },
         {"applicationDeactivated " + p}},
        {"a Space change",
         [this] {
             // A Space added off screen and then put on screen causes one Space change.
             const auto space = world.windowServer().addSpace({.onScreen = false});
             world.windowServer().setSpaceOnScreen(space, true);
         },
         {"spaceChanged"}},
        {"user info without the application, or of another type",
         [this, key] {
             // Notifications with no application object in their user info, or a value of another
             // type under that key, produce no event.
             world.announcements().postRawWorkspaceNotification(
                 appkit::NSWorkspaceDidLaunchApplicationNotification, std::nullopt);
             world.announcements().postRawWorkspaceNotification(
                 appkit::NSWorkspaceDidTerminateApplicationNotification,
                 NSUserInfo{{key, std::string("Mail")}});
             world.announcements().postRawWorkspaceNotification(
                 appkit::NSWorkspaceDidActivateApplicationNotification,
                 NSUserInfo{{key, NSRunningApplicationRef()}});
             world.announcements().postRawWorkspaceNotification(
                 appkit::NSWorkspaceDidLaunchApplicationNotification,
                 NSUserInfo{{"NSApplicationName", std::string("Mail")}});
         },
         {}},
        {"the Space change reads no user info",
         [this] {
             world.announcements().postRawWorkspaceNotification(
                 appkit::NSWorkspaceActiveSpaceDidChangeNotification, std::nullopt);
         },
         {"spaceChanged"}},
        {"a regular quit", [this] { world.quit(mail); }, {"applicationTerminated " + m}},
        {"an accessory quit still terminates",
         [this] { world.quit(helper); },
         {"applicationTerminated " + h}},
    };
    // A new watcher for each case, reset after it, so each case sees only its own notifications
    // while the desktop carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        watch();
        c.change();
        runtime.runUntilIdle();
        EXPECT_EQ(events, c.expected);
        watcher.reset();
    }
}

TEST_F(ProcessWatcherTest, ALostLaunchIsReportedAtTheFirstTickAfterTheCountChanged) {
    watch();
    world.announcements().dropNotifications(appkit::NSWorkspaceDidLaunchApplicationNotification);
    const pid_t notes = world.launchApp({.name = "Notes"});
    runtime.runUntilIdle();  // within the second after start: the tick does nothing
    EXPECT_EQ(events, std::vector<std::string>{"applicationWillLaunch " + std::to_string(notes)});
    runtime.advance(1s);
    EXPECT_EQ(events.size(), 1u);  // the main thread slept: no tick ran
    // The wake lets the tick run. The count rose by one, so the tick reads the list and reports
    // the launch that was lost.
    wakeMainThread();
    EXPECT_EQ(events, (std::vector<std::string>{"applicationWillLaunch " + std::to_string(notes),
                                                "applicationLaunched " + std::to_string(notes)}));
}

TEST_F(ProcessWatcherTest, AReconcileReportsLaunchesBeforeTerminations) {
    const pid_t notes = world.launchApp({.name = "Notes"});
    watch();
    const pid_t maps = world.announcements().launchAppSilently({.name = "Maps"});
    world.announcements().quitSilently(mail);
    const pid_t books = world.announcements().launchAppSilently({.name = "Books"});
    world.announcements().quitSilently(notes);
    world.announcements().launchAppSilently(
        {.name = "Agent", .policy = appkit::NSApplicationActivationPolicyAccessory});
    // Silent launches of Maps, Books and Agent and silent quits of Mail and Notes change the count
    // by one, so the tick reconciles. It reports launches before terminations, each in the order
    // they happened, and skips the accessory Agent.
    runtime.advance(1s);
    wakeMainThread();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "applicationLaunched " + std::to_string(maps),
                          "applicationLaunched " + std::to_string(books),
                          "applicationTerminated " + std::to_string(mail),
                          "applicationTerminated " + std::to_string(notes),
                      }));
}

TEST_F(ProcessWatcherTest, AQuitAndALaunchWithoutNotificationsLeaveTheCountAndCauseNoReconcile) {
    watch();
    world.announcements().quitSilently(mail);
    const pid_t notes = world.announcements().launchAppSilently({.name = "Notes"});
    // Swapping Mail for Notes, and Helper turning regular, leave the count unchanged, so no
    // reconcile happens even after 6 s.
    world.setActivationPolicy(helper, appkit::NSApplicationActivationPolicyRegular);
    runtime.advance(1s);
    wakeMainThread();
    runtime.advance(5s);
    wakeMainThread();
    EXPECT_TRUE(events.empty());
    // A later change of the count makes the reconcile report everything it missed.
    world.announcements().launchAppSilently(
        {.name = "Agent", .policy = appkit::NSApplicationActivationPolicyAccessory});
    runtime.advance(1s);
    wakeMainThread();
    // Helper is reported as launched because it is now a regular application.
    EXPECT_EQ(events, (std::vector<std::string>{"applicationLaunched " + std::to_string(helper),
                                                "applicationLaunched " + std::to_string(notes),
                                                "applicationTerminated " + std::to_string(mail)}));
}

TEST_F(ProcessWatcherTest, TicksWithinOneSecondOfTheLastPassingTickDoNothing) {
    watch();
    world.clearJournal();
    runtime.advance(999ms);
    // At 999 ms after start the tick does nothing.
    wakeMainThread();
    EXPECT_EQ(listReads(), 0u);  // not even a count
    runtime.advance(1ms);        // exactly 1.0 s after start
    wakeMainThread();
    EXPECT_EQ(listReads(), 1u);
    wakeMainThread();  // the passing tick restarted the second
    EXPECT_EQ(listReads(), 1u);
}

TEST_F(ProcessWatcherTest, TheThrottleIgnoresTheWallClockBeingSetBack) {
    watch();
    world.announcements().dropNotifications(appkit::NSWorkspaceDidLaunchApplicationNotification);
    world.announcements().dropNotifications(appkit::NSWorkspaceWillLaunchApplicationNotification);
    const pid_t notes = world.launchApp({.name = "Notes"});
    // Setting the wall clock back an hour does not hold the tick back. One second of run time
    // later it still reconciles, which is the only way Notes can be reported here, since both
    // launch notifications were dropped.
    runtime.clock().setDate(runtime.clock().date() - std::chrono::hours(1));
    runtime.advance(1s);
    wakeMainThread();
    EXPECT_EQ(events, std::vector<std::string>{"applicationLaunched " + std::to_string(notes)});
}

TEST_F(ProcessWatcherTest, StopSendsNothingAndStartRebuildsTheKnownProcesses) {
    watch();
    watcher->stop();
    // stop removes every workspace observer, so the launch and quit below produce nothing.
    EXPECT_EQ(appkit::NSWorkspace::shared().notificationCenter().observerCount(), 0u);
    const pid_t notes = world.launchApp({.name = "Notes"});
    world.quit(mail);
    runtime.advance(2s);
    wakeMainThread();
    EXPECT_TRUE(events.empty());
    watcher->startIfNeeded();
    watcher->startIfNeeded();  // running: no second set of observers
    // A single start registers six observers.
    EXPECT_EQ(appkit::NSWorkspace::shared().notificationCenter().observerCount(), 6u);
    // This accessory launch changes the count so the tick reconciles against the processes known
    // at start, which already include Notes and no longer include Mail.
    world.announcements().launchAppSilently(
        {.name = "Agent", .policy = appkit::NSApplicationActivationPolicyAccessory});
    runtime.advance(1s);
    wakeMainThread();
    EXPECT_TRUE(events.empty());  // Notes was known at start, Mail was gone
    world.quit(notes);
    runtime.runUntilIdle();
    // Observers are back, so a normal quit is reported at once.
    EXPECT_EQ(events, std::vector<std::string>{"applicationTerminated " + std::to_string(notes)});
}

TEST_F(ProcessWatcherTest, TheFrontmostApplicationStartsAsTheWorkspaceSaysAndKeepsTheLastRegular) {
    world.activate(helper);
    runtime.runUntilIdle();
    watch();
    ASSERT_NE(watcher->frontmostApplication(), nullptr);
    // At start the watcher takes the workspace's frontmost application, even an accessory one.
    EXPECT_EQ(watcher->frontmostApplication()->processIdentifier(), helper);
    world.activate(mail);
    runtime.runUntilIdle();
    world.quit(mail);
    runtime.runUntilIdle();
    // After Mail quits, the watcher still answers Mail, the last regular application activated.
    EXPECT_EQ(watcher->frontmostApplication()->processIdentifier(), mail);
}

TEST_F(ProcessWatcherTest, AGoneWatcherDoesNothing) {
    watch();
    world.launchApp({.name = "Notes"});
    watcher.reset();  // observers and the run-loop observer go with it
    runtime.advance(2s);
    wakeMainThread();
    EXPECT_TRUE(events.empty());
    // No observer is left registered once the watcher is gone.
    EXPECT_EQ(appkit::NSWorkspace::shared().notificationCenter().observerCount(), 0u);
}

}  // namespace
