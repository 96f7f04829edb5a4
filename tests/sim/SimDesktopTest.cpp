// The simulated pointer, events, screens, generic elements, preferences and login items.
#include <gtest/gtest.h>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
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

TEST_F(SimDesktopTest, ThePointerIsReadInBottomLeftCoordinatesAndMayMoveWithoutAnEvent) {
    world.input().movePointer({100, 82});
    EXPECT_EQ(appkit::NSEvent::mouseLocation(), (appkit::NSPoint{100, 900}));
    world.input().setPointer({10, 982});
    EXPECT_EQ(appkit::NSEvent::mouseLocation(), (appkit::NSPoint{10, 0}));
    runtime.runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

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
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(systemWide, 1000, 900, &found),
              ax::kAXErrorNoValue);
    EXPECT_EQ(found, nullptr);
    const pid_t other = world.launchApp({.name = "Other"});
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(ax::AXUIElementCreateApplication(other), 300,
                                                   300, &found),
              ax::kAXErrorNoValue)
        << "an application element sees its own elements only";
    world.hang(mail);
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(systemWide, 300, 300, &found),
              ax::kAXErrorCannotComplete);
    world.accessibility().removeElement(badge);
    world.resume(mail);
    EXPECT_EQ(ax::AXUIElementCopyAttributeValue(badge, "AXRole", &role),
              ax::kAXErrorInvalidUIElement);
}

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
    installed.uninstallBackends();
    EXPECT_FALSE(service.registerService()) << "nothing answers without the simulated machine";
}

}  // namespace
