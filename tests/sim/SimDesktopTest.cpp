// The simulated pointer, events, screens, generic elements, preferences and login items.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/CF.h"
#include "platform/cf/CFPreferences.h"
#include "platform/servicemanagement/SMAppService.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
using platform::cg::CGRectMake;
using platform::cg::CGWindowID;

// Every event type (mask `~0`) goes to a global and a local monitor. Each records its kind and the
// numeric event type. The local monitor returns the event unchanged.
class SimDesktopTest : public testsupport::DesktopFixture {
  protected:
    SimDesktopTest() {
        appkit::NSEvent::addGlobalMonitorForEventsMatchingMask(
            ~appkit::NSEventMask{0}, [this](const appkit::NSEvent& e) {
                seen.push_back("global " + std::to_string(e.type()));
            });
        appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
            ~appkit::NSEventMask{0}, [this](const appkit::NSEvent& e) {
                seen.push_back("local " + std::to_string(e.type()));
                return std::optional<appkit::NSEvent>(e);
            });
    }

    pid_t mail = world.launchApp({.name = "Mail"});
    CGWindowID inbox = world.openWindow(mail, {.frame = CGRectMake(100, 100, 400, 300)});
    std::vector<std::string> seen;
};

// The own application's window covers x 600–800 and y 100–300. Events over it reach the local
// monitors; all others reach the global ones. Types 5, 1 and 3 are AppKit's mouse-moved,
// left-mouse-down and right-mouse-down. The five events posted come from three moves and two
// presses.
TEST_F(SimDesktopTest, EventsGoToTheLocalMonitorsOverTheApplicationsOwnWindows) {
    const pid_t own = world.launchApp({.name = "Vistrel 2"});
    world.setOwnApplication(own);
    world.openWindow(own, {.frame = CGRectMake(600, 100, 200, 200)});
    world.input().movePointer({650, 150});
    world.input().mouseDown();
    world.input().movePointer({150, 150});  // Mail's window
    world.input().mouseDown(sim::MouseButton::right);
    world.input().movePointer({1400, 900});  // the desktop
    EXPECT_TRUE(seen.empty()) << "events are delivered on the main queue";
    runtime.runUntilIdle();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"local 5", "local 1", "global 5", "global 3", "global 5"}));
    EXPECT_EQ(world.input().eventsPosted(), 5);
}

// On the 982-point-high screen, a pointer at top-left y 82 reads as bottom-left y 982 − 82 = 900.
// `setPointer` moves the pointer without posting an event, so only the first move is seen.
TEST_F(SimDesktopTest, ThePointerIsReadInBottomLeftCoordinatesAndMayMoveWithoutAnEvent) {
    world.input().movePointer({100, 82});
    EXPECT_EQ(appkit::NSEvent::mouseLocation(), (appkit::NSPoint{100, 900}));
    world.input().setPointer({10, 982});
    EXPECT_EQ(appkit::NSEvent::mouseLocation(), (appkit::NSPoint{10, 0}));
    runtime.runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

// The default display is 1512 × 982, and its visible frame is 24 points shorter. The second
// display's top-left y of 100 flips against the 800-high main screen: 800 − 100 − 400 = 300.
TEST_F(SimDesktopTest, ScreensAreTheDisplaysFlippedAndFollowTheirChanges) {
    auto screens = appkit::NSScreen::screens();
    ASSERT_EQ(screens->size(), 1u);
    EXPECT_EQ((*screens)[0].frame(), CGRectMake(0, 0, 1512, 982));
    EXPECT_EQ((*screens)[0].visibleFrame(), CGRectMake(0, 0, 1512, 958));
    world.displays().setDisplays({CGRectMake(0, 0, 1000, 800), CGRectMake(1000, 100, 600, 400)});
    screens = appkit::NSScreen::screens();
    ASSERT_EQ(screens->size(), 2u);
    EXPECT_EQ((*screens)[1].frame(), CGRectMake(1000, 300, 600, 400));
    EXPECT_EQ(appkit::NSScreen::mainScreen()->frame(), CGRectMake(0, 0, 1000, 800));
    world.displays().setMainScreen(std::nullopt);
    EXPECT_FALSE(appkit::NSScreen::mainScreen());
    world.displays().setDisplays({});
    EXPECT_TRUE(appkit::NSScreen::screens()->empty());
}

// The generic element covers 120–140 on both axes, over Mail's inbox. It answers only the role it
// was given: its title and the press action are unsupported.
TEST_F(SimDesktopTest, TheHitTestFindsElementsAboveWindowsAndAnswersLikeTheirProcess) {
    auto badge = world.accessibility().addElement(
        mail, {.role = "AXImage", .frame = CGRectMake(120, 120, 20, 20)});
    ax::AXUIElementRef found;
    const auto systemWide = ax::AXUIElementCreateSystemWide();
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(systemWide, 125, 125, &found),
              ax::kAXErrorSuccess);
    EXPECT_TRUE(cf::CFEqual(found, badge));
    cf::TypeRef role;
    EXPECT_EQ(ax::AXUIElementCopyAttributeValue(found, "AXRole", &role), ax::kAXErrorSuccess);
    EXPECT_TRUE(cf::CFEqual(role, cf::makeString("AXImage")));
    EXPECT_EQ(ax::AXUIElementCopyAttributeValue(found, "AXTitle", &role),
              ax::kAXErrorAttributeUnsupported);
    EXPECT_EQ(ax::AXUIElementPerformAction(found, "AXPress"), ax::kAXErrorActionUnsupported);

    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(systemWide, 300, 300, &found),
              ax::kAXErrorSuccess);
    EXPECT_TRUE(cf::CFEqual(found, world.windowElement(inbox)));
    // Nothing lies at (1000, 900), so the call fails and `found` comes back null.
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(systemWide, 1000, 900, &found),
              ax::kAXErrorNoValue);
    EXPECT_EQ(found, nullptr);
    const pid_t other = world.launchApp({.name = "Other"});
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(ax::AXUIElementCreateApplication(other), 300,
                                                   300, &found),
              ax::kAXErrorNoValue)
        << "an application element sees its own elements only";
    // While Mail is hung, a hit test over its window cannot complete.
    world.hang(mail);
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(systemWide, 300, 300, &found),
              ax::kAXErrorCannotComplete);
    // The element is removed during the hang. After Mail resumes, the old reference is reported
    // invalid.
    world.accessibility().removeElement(badge);
    world.resume(mail);
    EXPECT_EQ(ax::AXUIElementCopyAttributeValue(badge, "AXRole", &role),
              ax::kAXErrorInvalidUIElement);
}

// Each element-at-position call is journalled once, naming the element asked, the point, the
// process and window found and the answer, and costs what the process found takes; the checks
// that refuse the call come before the hit test and cost nothing.
TEST_F(SimDesktopTest, TheElementAtAPositionIsJournalledAndCostsWhatItsProcessTakes) {
    using namespace std::chrono_literals;
    // The image lies over the inbox, so a hit at (125, 125) finds it. Its journal entry still
    // names Mail's pid but no window.
    world.accessibility().addElement(mail,
                                     {.role = "AXImage", .frame = CGRectMake(120, 120, 20, 20)});
    const pid_t other = world.launchApp({.name = "Other"});
    const pid_t gone = world.launchApp({.name = "Gone"});
    // Gone is launched and quit, so the pid of an application that has ended can be asked about.
    world.quit(gone);
    const auto systemWide = ax::AXUIElementCreateSystemWide();
    const std::string m = std::to_string(mail), in = std::to_string(inbox);
    struct Case {
        std::string name;
        std::function<void()> before;
        ax::AXUIElementRef asked;
        platform::cg::CGPoint at;
        ax::AXError error;
        // The numeric results are the codes of each case's expected error, such as −25212 for no
        // value.
        std::string entry;  // pid element window name result
        sim::Duration cost;
    };
    // In this order: each case starts from the desktop the ones before it left.
    const std::vector<Case> cases = {
        {"a window",
         [] {},
         systemWide,
         {300, 300},
         ax::kAXErrorSuccess,
         m + " system-wide " + in + " (300, 300) 0",
         0s},
        {"a generic element over the window",
         [] {},
         systemWide,
         {125, 125},
         ax::kAXErrorSuccess,
         m + " system-wide - (125, 125) 0",
         0s},
        {"nothing",
         [] {},
         systemWide,
         {1000, 900},
         ax::kAXErrorNoValue,
         "0 system-wide - (1000, 900) -25212",
         0s},
        {"another application's window",
         [] {},
         ax::AXUIElementCreateApplication(other),
         {300, 300},
         ax::kAXErrorNoValue,
         "0 application - (300, 300) -25212",
         0s},
        {"an application that quit",
         [] {},
         ax::AXUIElementCreateApplication(gone),
         {300, 300},
         ax::kAXErrorInvalidUIElement,
         "0 application - (300, 300) -25202",
         0s},
        {"a slow process",
         [&] { world.setLatency(mail, 50ms); },
         systemWide,
         {300, 300},
         ax::kAXErrorSuccess,
         m + " system-wide " + in + " (300, 300) 0",
         50ms},
        {"a hung process",
         [&] { world.hang(mail); },
         systemWide,
         {300, 300},
         ax::kAXErrorCannotComplete,
         m + " system-wide " + in + " (300, 300) -25204",
         6s},
        {"accessibility off",
         [&] { world.permissions().setAccessibilityEnabled(false); },
         systemWide,
         {300, 300},
         ax::kAXErrorAPIDisabled,
         "0 system-wide - (300, 300) -25211",
         0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is cleared after `before` runs, so only the hit-test call is left to count.
        c.before();
        world.clearJournal();
        ax::AXUIElementRef found;
        ax::AXError error{};
        // `timeOf` measures simulated time. A 50 ms latency costs 50 ms, and a hung process costs
        // 6 s.
        const auto cost = timeOf([&] {
            // The API takes float coordinates.
            error = ax::AXUIElementCopyElementAtPosition(c.asked, static_cast<float>(c.at.x),
                                                         static_cast<float>(c.at.y), &found);
        });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(cost, c.cost);
        const auto journal = world.journal();
        ASSERT_EQ(journal.size(), 1u);
        const sim::JournalEntry& e = journal[0];
        EXPECT_EQ(e.area, "ax");
        EXPECT_EQ(e.call, "AXUIElementCopyElementAtPosition");
        EXPECT_EQ(std::to_string(e.pid) + " " + e.element + " " +
                      (e.window ? std::to_string(*e.window) : "-") + " " + e.name + " " +
                      std::to_string(e.result),
                  c.entry);
    }
}

// Stage Manager's setting is not visible until the domain is synchronised. A value written
// straight into the preferences is then read back as written. The three reads and one
// synchronisation are all counted.
TEST_F(SimDesktopTest, OtherDomainsPreferencesAreReadAndCounted) {
    EXPECT_EQ(cf::CFPreferencesCopyAppValue("GloballyEnabled", "com.apple.WindowManager"), nullptr);
    world.stageManager().setEnabled(true);
    EXPECT_TRUE(cf::CFPreferencesAppSynchronize("com.apple.WindowManager"));
    EXPECT_TRUE(
        cf::CFEqual(cf::CFPreferencesCopyAppValue("GloballyEnabled", "com.apple.WindowManager"),
                    cf::booleanTrue()));
    world.preferences().set("com.apple.WindowManager", "GloballyEnabled", cf::makeString("yes"));
    EXPECT_TRUE(
        cf::CFEqual(cf::CFPreferencesCopyAppValue("GloballyEnabled", "com.apple.WindowManager"),
                    cf::makeString("yes")));
    EXPECT_EQ(world.preferences().reads(), 3);
    EXPECT_EQ(world.preferences().synchronizations(), 1);
}

// `failUnregister` makes the next unregister fail with the given error and leaves the item
// registered. Both calls are still recorded in order.
TEST_F(SimDesktopTest, LoginItemsAreScriptedAndRecorded) {
    const auto service = platform::servicemanagement::SMAppService::mainApp();
    EXPECT_TRUE(service.registerService());
    EXPECT_TRUE(world.loginItems().registered());
    world.loginItems().failUnregister(platform::foundation::NSError{"d", 4, "Not allowed"});
    auto failed = service.unregisterService();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription, "Not allowed");
    EXPECT_TRUE(world.loginItems().registered());
    EXPECT_EQ(world.loginItems().calls(), (std::vector<std::string>{"register", "unregister"}));
    // Once the backends are uninstalled, registration fails.
    installed.uninstallBackends();
    EXPECT_FALSE(service.registerService()) << "nothing answers without the simulated machine";
}

}  // namespace
