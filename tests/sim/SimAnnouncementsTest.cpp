/*
 * Checks that each change to the simulated desktop is announced the way the platform announces it,
 * as accessibility observer callbacks and workspace notifications. Both kinds are written as
 * strings into one shared `heard` vector. `take()` runs the runtime until idle and then drains
 * `heard`, so each check sees only what the steps since the last `take()` delivered. The fixture
 * watches Mail's accessibility notifications from construction. It keeps a map from element object
 * IDs to window IDs, so a notification names its window by number. Further tests cover dropped and
 * silent changes, delivery latency, sleep ordering against due timers, banner windows, and delayed
 * announcements that must not reach a later World.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXObserver.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/Boolean.h"
#include "platform/cf/RunLoop.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Timer.h"
#include "sim/Installation.h"
#include "sim/World.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGPoint;
using platform::cg::CGSize;
using platform::cg::CGWindowID;

// What the workspace's notification centre of the current machine carries, as "<prefix>name pid"
// ("-" without an application), into `heard`.
class WorkspaceListener {
  public:
    // The lambda holds `heard` by reference, so the vector must outlive the listener. A null name
    // and sender register for every notification, and the main queue means nothing arrives until
    // the runtime runs.
    WorkspaceListener(std::vector<std::string>& heard, std::string prefix) {
        token_ = appkit::NSWorkspace::shared().notificationCenter().addObserverForName(
            std::nullopt, nullptr, platform::foundation::NSOperationQueue::mainQueue(),
            [&heard, prefix = std::move(prefix)](const platform::foundation::NSNotification& n) {
                // A notification without an application in its user info prints "-" in place of a
                // pid, as the space and sleep notifications do.
                auto app = n.userInfoValue<appkit::NSRunningApplicationRef>(
                    appkit::NSWorkspaceApplicationKey);
                heard.push_back(prefix + n.name() + " " +
                                (app ? std::to_string((*app)->processIdentifier()) : "-"));
            });
    }
    // Removing the observer here stops the callback, which still refers to `heard`, from running
    // after the listener is gone.
    ~WorkspaceListener() {
        appkit::NSWorkspace::shared().notificationCenter().removeObserver(token_);
    }
    // A copy would hold the same token, and both destructors would remove it.
    WorkspaceListener(const WorkspaceListener&) = delete;
    WorkspaceListener& operator=(const WorkspaceListener&) = delete;

  private:
    platform::foundation::NSObjectProtocol token_;
};

// What the system would hear: every accessibility notification of the observed processes
// ("ax AXWindowMoved 1001", "ax AXApplicationHidden app") and every workspace notification
// ("ws NSWorkspaceDidLaunchApplicationNotification 700", "-" without an application).
class SimAnnouncementsTest : public testsupport::DesktopFixture {
  protected:
    // Members are initialised before this body runs, so Mail's two windows already exist when its
    // observer is registered.
    SimAnnouncementsTest() { observe(mail); }

    // Registers all eleven notification names on the application element of `pid`. Each
    // `ASSERT_EQ` returns from this function on failure, leaving the observer only partly set up.
    void observe(pid_t pid) {
        ax::AXObserverRef observer;
        auto callback = [this](const ax::AXObserverRef&, const ax::AXUIElementRef& element,
                               const std::string& name,
                               void*) { heard.push_back("ax " + name + " " + nameOf(element)); };
        ASSERT_EQ(ax::AXObserverCreate(pid, callback, &observer), ax::kAXErrorSuccess);
        const auto app = ax::AXUIElementCreateApplication(pid);
        for (auto name :
             {ax::kAXWindowCreatedNotification, ax::kAXUIElementDestroyedNotification,
              ax::kAXWindowMiniaturizedNotification, ax::kAXWindowDeminiaturizedNotification,
              ax::kAXApplicationHiddenNotification, ax::kAXApplicationShownNotification,
              ax::kAXFocusedWindowChangedNotification, ax::kAXWindowResizedNotification,
              ax::kAXWindowMovedNotification, ax::kAXTitleChangedNotification,
              ax::kAXMainWindowChangedNotification}) {
            ASSERT_EQ(ax::AXObserverAddNotification(observer, app, name, nullptr),
                      ax::kAXErrorSuccess);
        }
        // Callbacks are delivered through the main run loop's default mode, so they too wait for
        // `take()` to run the runtime.
        cf::CFRunLoopAddSource(cf::CFRunLoopGetMain(), ax::AXObserverGetRunLoopSource(observer),
                               cf::kCFRunLoopDefaultMode);
        // The observer is kept in `observers` for the rest of the test.
        observers.push_back(observer);
    }

    // Gives "app" for an application element and the window ID for an object registered by `open`.
    // Any other element, such as a window opened straight through `world`, prints "?".
    std::string nameOf(const ax::AXUIElementRef& element) const {
        if (element->isApplication()) return "app";
        auto it = objects.find(element->objectID());
        return it == objects.end() ? "?" : std::to_string(it->second);
    }

    // Records the new window's object ID, so that later notifications about it print its window
    // ID.
    CGWindowID open(pid_t pid, std::string title) {
        const CGWindowID id = world.openWindow(pid, {.title = std::move(title)});
        objects[world.window(id)->objectID] = id;
        return id;
    }

    // Running until idle delivers everything queued without advancing time. Notifications held
    // back by a latency therefore stay pending, as `SilentChangesAndLatency` shows.
    std::vector<std::string> take() {
        runtime.runUntilIdle();
        return std::exchange(heard, {});
    }

    // The fixed pids 600 and 601 are what the workspace strings in the expectations print.
    pid_t mail = world.launchApp({.name = "Mail", .pid = 600});
    pid_t notes = world.launchApp({.name = "Notes", .pid = 601});
    // This map must be declared before `inbox` and `drafts`, because their initialisers call
    // `open`, which writes into it.
    std::map<std::uint64_t, CGWindowID> objects;
    std::vector<ax::AXObserverRef> observers;
    std::vector<std::string> heard;
    CGWindowID inbox = open(mail, "Inbox");
    CGWindowID drafts = open(mail, "Drafts");
    // Declared after `heard`, which its callback writes into.
    WorkspaceListener workspace{heard, "ws "};
};

TEST_F(SimAnnouncementsTest, EveryChangeAnnouncesItselfAsThePlatformDoes) {
    const std::string in = std::to_string(inbox), dr = std::to_string(drafts);
    const CGPoint point{9, 9};
    const auto setAttribute = [](const ax::AXUIElementRef& element, std::string_view name,
                                 cf::TypeRef value) {
        ASSERT_EQ(ax::AXUIElementSetAttributeValue(element, name, value), ax::kAXErrorSuccess);
    };
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    // In this order: each case starts from the desktop the ones before it left.
    const std::vector<Case> cases = {
        {"opening a window", [&] { open(mail, "Sent"); }, {"ax AXWindowCreated 1002"}},
        {"minimising and restoring",
         [&] {
             // Minimising and then restoring gives two notifications, in call order.
             world.minimize(inbox);
             world.restore(inbox);
         },
         {"ax AXWindowMiniaturized " + in, "ax AXWindowDeminiaturized " + in}},
        {"moving, resizing and retitling",
         [&] {
             // Each of the three changes announces itself once, in the order made.
             world.moveWindow(inbox, CGPoint{5, 5});
             world.resizeWindow(inbox, CGSize{300, 200});
             world.setTitle(inbox, "Inbox (2)");
         },
         {"ax AXWindowMoved " + in, "ax AXWindowResized " + in, "ax AXTitleChanged " + in}},
        {"raising a minimised window",
         [&] {
             // Raising a minimised window first deminiaturizes it, then makes it both the focused
             // and the main window: four notifications from two calls.
             world.minimize(drafts);
             world.raise(drafts);
         },
         {"ax AXWindowMiniaturized " + dr, "ax AXWindowDeminiaturized " + dr,
          "ax AXFocusedWindowChanged " + dr, "ax AXMainWindowChanged " + dr}},
        {"hiding and showing the application",
         [&] {
             world.hide(mail);
             world.hide(mail);  // already hidden: no change, no notification
             world.unhide(mail);
         },
         {"ax AXApplicationHidden app", "ax AXApplicationShown app"}},
        {"the system's own writes and actions",
         [&] {
             // Changes made through accessibility attribute writes and
             // `NSRunningApplication::unhide` announce the same way as the `world` calls in the
             // cases above.
             setAttribute(world.windowElement(inbox), ax::kAXMinimizedAttribute, cf::booleanTrue());
             setAttribute(world.windowElement(inbox), ax::kAXPositionAttribute,
                          ax::AXValueCreate(ax::kAXValueCGPointType, &point));
             setAttribute(ax::AXUIElementCreateApplication(mail), ax::kAXHiddenAttribute,
                          cf::booleanTrue());
             appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(mail)->unhide();
         },
         {"ax AXWindowMiniaturized " + in, "ax AXWindowMoved " + in, "ax AXApplicationHidden app",
          "ax AXApplicationShown app"}},
        {"activations",
         [&] {
             // Activating Notes is announced. Activating Mail then announces Notes' deactivation
             // before Mail's activation.
             world.activate(notes);
             appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(mail)
                 ->activateWithOptions(0);
         },
         {"ws NSWorkspaceDidActivateApplicationNotification 601",
          "ws NSWorkspaceDidDeactivateApplicationNotification 601",
          "ws NSWorkspaceDidActivateApplicationNotification 600"}},
        {"a launch",
         [&] { world.launchApp({.name = "Maps", .pid = 700}); },
         {"ws NSWorkspaceWillLaunchApplicationNotification 700",
          "ws NSWorkspaceDidLaunchApplicationNotification 700"}},
        {"showing another Space",
         [&] {
             // The new Space starts off screen, so only the first `setSpaceOnScreen` is a change
             // and gives a notification.
             const auto space = world.windowServer().addSpace({.onScreen = false});
             world.windowServer().setSpaceOnScreen(space, true);
             world.windowServer().setSpaceOnScreen(space, true);  // already showing
         },
         {"ws NSWorkspaceActiveSpaceDidChangeNotification -"}},
        {"switching desktops",
         [&] {
             // Repeating `setCurrentSpace` is not a change. Entering the new Space and returning
             // to the desktop give one notification each, two in all.
             const auto space = world.windowServer().addSpace({.onScreen = false});
             world.windowServer().setCurrentSpace(space);
             world.windowServer().setCurrentSpace(space);  // already current
             world.windowServer().setCurrentSpace(sim::kDesktopSpace);
         },
         {"ws NSWorkspaceActiveSpaceDidChangeNotification -",
          "ws NSWorkspaceActiveSpaceDidChangeNotification -"}},
        {"closing through the close button",
         [&] {
             // Pressing the close button destroys only Drafts. Drafts is then already gone when
             // Mail quits.
             ASSERT_EQ(
                 ax::AXUIElementPerformAction(world.closeButtonElement(drafts), ax::kAXPressAction),
                 ax::kAXErrorSuccess);
         },
         {"ax AXUIElementDestroyed " + dr}},
        {"a quit: one destroyed notification per window, then did-terminate",
         [&] { world.quit(mail); },
         {"ax AXUIElementDestroyed 1002", "ax AXUIElementDestroyed " + in,
          "ws NSWorkspaceDidTerminateApplicationNotification 600"}},
    };
    // Drains what the fixture's setup left queued, so that the first case hears only its own
    // change.
    take();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(take(), c.expected);
    }
}

// `dropNotifications` without a count lost only Maps' did-launch; Books' still arrives. With a
// count of 2, the first two of the three moves are lost and the third is heard. Dropped
// notifications are never delivered late.
TEST_F(SimAnnouncementsTest, DroppedNotificationsAreLostAndTheRestDelivered) {
    take();
    world.announcements().dropNotifications(appkit::NSWorkspaceDidLaunchApplicationNotification);
    world.announcements().dropNotifications(ax::kAXWindowMovedNotification, 2);
    world.launchApp({.name = "Maps", .pid = 700});
    world.launchApp({.name = "Books", .pid = 701});
    for (double x : {1.0, 2.0, 3.0}) world.moveWindow(inbox, CGPoint{x, x});
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "ws NSWorkspaceWillLaunchApplicationNotification 700",
                          "ws NSWorkspaceWillLaunchApplicationNotification 701",
                          "ws NSWorkspaceDidLaunchApplicationNotification 701",
                          "ax AXWindowMoved " + std::to_string(inbox),
                      }));
}

// Silent changes take effect without announcing anything: Notes is gone, yet nothing is heard.
TEST_F(SimAnnouncementsTest, SilentChangesAndLatency) {
    take();
    world.announcements().launchAppSilently({.name = "Maps", .pid = 700});
    world.announcements().quitSilently(notes);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(world.process(notes));

    // With a 200 ms latency, running until idle delivers nothing. Advancing the clock by 200 ms
    // delivers both notifications in their original order.
    world.announcements().setNotificationLatency(200ms);
    world.moveWindow(inbox, CGPoint{4, 4});
    world.hide(mail);
    EXPECT_TRUE(take().empty());
    runtime.advance(200ms);
    EXPECT_EQ(take(), (std::vector<std::string>{"ax AXWindowMoved " + std::to_string(inbox),
                                                "ax AXApplicationHidden app"}));
}

// Each case puts the machine to sleep for one minute, with a 10 s timer already pending, so the
// timer falls due during the sleep. `WakeOrder` decides whether did-wake comes before or after the
// timer fires. Both the runtime's monotonic time and its wall-clock date must move by the whole
// minute.
TEST_F(SimAnnouncementsTest, SleepMovesBothClocksAndWakesBeforeOrAfterTheDueTimers) {
    struct Case {
        std::string name;
        sim::WakeOrder order;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"did-wake before the timers",
         sim::WakeOrder::beforeDueTimers,
         {"ws NSWorkspaceWillSleepNotification -", "ws NSWorkspaceDidWakeNotification -", "timer"}},
        {"did-wake after the timers",
         sim::WakeOrder::afterDueTimers,
         {"ws NSWorkspaceWillSleepNotification -", "timer", "ws NSWorkspaceDidWakeNotification -"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drains what the previous case left queued.
        take();
        rt::Timer timer = rt::Timer::after(rt::mainQueue(), 10s, [&] { heard.push_back("timer"); });
        const auto instant = runtime.now();
        const auto date = runtime.clock().date();
        world.power().sleepMachine(std::chrono::minutes(1), c.order);
        EXPECT_EQ(runtime.now() - instant, std::chrono::minutes(1));
        EXPECT_EQ(runtime.clock().date() - date, std::chrono::minutes(1));
        EXPECT_EQ(take(), c.expected);
    }
}

// Launching the notification centre a second time returns the running pid rather than starting
// another process.
TEST_F(SimAnnouncementsTest, BannersAreWindowsOfTheNotificationCenterProcess) {
    const pid_t center = world.notificationCenter().launch();
    EXPECT_EQ(world.notificationCenter().launch(), center);
    const auto process = world.process(center);
    ASSERT_TRUE(process);
    EXPECT_EQ(process->bundleID, "com.apple.notificationcenterui");
    EXPECT_EQ(process->policy, appkit::NSApplicationActivationPolicyAccessory);
    // The centre is observed like Mail, so its banner windows announce creation and destruction.
    observe(center);
    take();
    const CGWindowID banner = world.notificationCenter().showBanner("New mail");
    // `showBanner` does not pass through `open`, so the banner's object ID is mapped here to keep
    // "?" out of the expected strings.
    objects[world.window(banner)->objectID] = banner;
    world.notificationCenter().dismissBanner(banner);
    const std::string b = std::to_string(banner);
    EXPECT_EQ(take(), (std::vector<std::string>{"ax AXWindowCreated " + b,
                                                "ax AXUIElementDestroyed " + b}));
}

// A World taken apart with announcements still to come takes them along: the next World in the
// process hears only its own, whether the runtime outlives both machines (a test's own) or the
// first machine goes while its installation and runtime are still up.
TEST(SimAnnouncementsAcrossWorlds, ADelayedAnnouncementOfAWorldThatIsGoneReachesNobody) {
    // Both orders tear the first World down while its delayed launch announcements are still
    // pending.
    enum class Order { runtimeOutlivesBoth, worldGoesBeforeItsInstallation };
    struct Case {
        std::string name;
        Order order;
    };
    const std::vector<Case> cases = {
        {"a runtime of the test's own outlives both machines", Order::runtimeOutlivesBoth},
        {"the first World goes before its installation", Order::worldGoesBeforeItsInstallation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own configuration directory.
        testsupport::ConfigDirectory config;
        // With its own runtime the test installs with `InstallTime::none`. Otherwise the first
        // installation's deterministic runtime drives both Worlds, and `runtime` refers to it.
        const bool ownRuntime = c.order == Order::runtimeOutlivesBoth;
        std::optional<rt::DeterministicRuntime> own;
        if (ownRuntime) own.emplace();
        auto first = std::make_unique<sim::World>();
        std::optional<sim::Installation> firstInstalled(
            std::in_place, *first,
            ownRuntime ? sim::InstallTime::none : sim::InstallTime::deterministic);
        rt::DeterministicRuntime& runtime =
            ownRuntime ? *own : firstInstalled->deterministicRuntime();
        // The 200 ms latency keeps Maps' launch notifications pending through `runUntilIdle`,
        // which does not advance time.
        first->announcements().setNotificationLatency(200ms);
        first->launchApp({.name = "Maps", .pid = 700});
        runtime.runUntilIdle();
        // Without its own runtime the installation stays up past the World's reset, which is the
        // second order.
        if (ownRuntime) firstInstalled.reset();  // a fixture's order: the installation first
        first.reset();

        sim::World second;
        sim::Installation secondInstalled(second);
        std::vector<std::string> heard;
        WorkspaceListener listener(heard, "");
        second.announcements().setNotificationLatency(300ms);
        second.launchApp({.name = "Books", .pid = 800});
        // Advancing one second passes both the first World's 200 ms and the second's 300 ms. Only
        // Books' two notifications may be heard.
        runtime.advance(1s);
        EXPECT_EQ(heard,
                  (std::vector<std::string>{"NSWorkspaceWillLaunchApplicationNotification 800",
                                            "NSWorkspaceDidLaunchApplicationNotification 800"}));
    }
}

}  // namespace
