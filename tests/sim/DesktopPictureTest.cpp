// The desktop picture: an application window and one of our own panels land where they should,
// at both scales, the panel blended by its alpha; application icons as the workspace reports them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/appkit/NSWindow.h"
#include "sim/DesktopPicture.h"
#include "tests/support/DesktopFixture.h"

namespace sim {
namespace {

namespace appkit = platform::appkit;
namespace ui = platform::ui;
using platform::cg::CGRectMake;

class DesktopPictureTest : public testsupport::DesktopFixture {};

TEST_F(DesktopPictureTest, ComposesWindowsAndOwnPanelsByLevelAndAlphaAtBothScales) {
    const pid_t app = world.launchApp({.name = "Mail", .colour = Colour{0, 0, 1}});
    world.openWindow(app, {.title = "Inbox", .frame = CGRectMake(400, 300, 400, 300)});
    // A red panel whose top left is at (100, 100) in global coordinates, half transparent.
    auto panel = std::make_shared<appkit::NSPanel>(CGRectMake(100, 982 - 100 - 50, 80, 50),
                                                   appkit::NSWindowStyleMaskNonactivatingPanel);
    panel->setLevel(appkit::NSFloatingWindowLevel);
    panel->setHasShadow(false);
    panel->setContentView(
        std::make_shared<appkit::NSHostingView>(ui::color(ui::Paint::rgb(1, 0, 0))));
    panel->setBackgroundColor({0, 0, 0, 0});
    panel->setOpaque(false);
    panel->setAlphaValue(0.5);
    panel->orderFront();
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto picture =
            drawDesktop(world, {.scale = scale, .pointer = platform::cg::CGPoint{700, 700}});
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), static_cast<std::size_t>(1512 * scale));
        auto at = [&](double x, double y) {
            return picture->pixel(static_cast<std::size_t>(x * scale),
                                  static_cast<std::size_t>(y * scale));
        };
        const auto body = at(760, 500);  // the window's body, in its colour
        EXPECT_EQ(body.b, 255);
        EXPECT_EQ(body.r, 0);
        const auto tinted = at(140, 125);  // the panel over the wallpaper: half red
        EXPECT_GT(tinted.r, 127);
        EXPECT_LT(tinted.r, 250);
        EXPECT_EQ(at(701, 705).a, 255);  // the pointer
    }
    panel->orderOut();
    auto without = drawDesktop(world);
    EXPECT_LT(without->pixel(140, 125).r, 200) << "an ordered-out panel is not drawn";
}

// Our window and another application's overlap: the higher level is drawn on top; at the same
// level ours is, unless the other application is in front (as the pointer finds them).
TEST_F(DesktopPictureTest, DrawsOurWindowsAndOthersInTheOrderOfTheOneStack) {
    struct Case {
        const char* name;
        std::int32_t ours;
        std::int32_t theirs;
        bool theirsInFront;
        bool oursOnTop;
    };
    const Case cases[] = {
        {"theirs normal, ours floating", appkit::NSFloatingWindowLevel, 0, true, true},
        {"theirs a modal dialog over our floating window", appkit::NSFloatingWindowLevel, 8, false,
         false},
        {"theirs a dialog over our lowered window", appkit::NSNormalWindowLevel, 8, false, false},
        {"the same level", appkit::NSNormalWindowLevel, appkit::NSNormalWindowLevel, false, true},
        {"the same level, theirs in front", appkit::NSNormalWindowLevel,
         appkit::NSNormalWindowLevel, true, false},
    };
    const pid_t app = world.launchApp({.name = "Prompt", .colour = Colour{0, 0, 1}});
    const pid_t finder = world.launchApp(AppDescription::finder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.activate(c.theirsInFront ? app : finder);
        const auto theirs = world.openWindow(
            app, {.title = "Dialog", .frame = CGRectMake(100, 100, 300, 200), .level = c.theirs});
        auto ours = std::make_shared<appkit::NSPanel>(CGRectMake(200, 982 - 150 - 200, 300, 200),
                                                      appkit::NSWindowStyleMaskNonactivatingPanel);
        ours->setLevel(c.ours);
        ours->setHasShadow(false);
        ours->setContentView(
            std::make_shared<appkit::NSHostingView>(ui::color(ui::Paint::rgb(1, 0, 0))));
        ours->orderFront();

        const auto picture = drawDesktop(world);
        ASSERT_TRUE(picture);
        const auto overlap = picture->pixel(300, 250);
        EXPECT_EQ(overlap.r > 200 && overlap.b < 50, c.oursOnTop);
        EXPECT_EQ(overlap.b > 200 && overlap.r < 50, !c.oursOnTop);
        EXPECT_GT(picture->pixel(450, 320).r, 200) << "ours alone";
        EXPECT_GT(picture->pixel(150, 150).b, 200) << "theirs alone";
        ours->orderOut();
        world.closeWindow(theirs);
    }
}

// The picture is of the main display wherever it lies: a display far from the origin shows the
// same wallpaper and menu bar as one at it, and a window of that display lands on it.
TEST_F(DesktopPictureTest, DrawsAMainDisplayAwayFromTheOriginAsOneAtIt) {
    const pid_t app = world.launchApp({.name = "Mail", .colour = Colour{0, 0, 1}});
    auto atOrigin = drawDesktop(world, {.scale = 2});
    ASSERT_TRUE(atOrigin);
    world.displays().setDisplays({CGRectMake(-1e6, 0, 1512, 982)});
    world.openWindow(app, {.title = "Far", .frame = CGRectMake(-1e6 + 400, 300, 400, 300)});
    world.openWindow(app, {.title = "Off", .frame = CGRectMake(1e6 - 400, 300, 400, 300)});
    auto away = drawDesktop(world, {.scale = 2});
    ASSERT_TRUE(away);
    ASSERT_EQ(away->width(), atOrigin->width());
    EXPECT_TRUE(std::ranges::equal(away->bytes().subspan(0, 4 * 3024 * 200),
                                   atOrigin->bytes().subspan(0, 4 * 3024 * 200)))
        << "the wallpaper and the menu bar";
    EXPECT_GT(away->pixel(2 * 600, 2 * 450).b, 150) << "the window on the display";
}

// A display too large for an image of it gives no picture, and what was made for it is freed
// (the sanitizer's leak check).
TEST_F(DesktopPictureTest, ADisplayTooLargeToDrawGivesNoPicture) {
    world.displays().setDisplays({CGRectMake(0, 0, 1e6, 1e6)});
    auto panel = std::make_shared<appkit::NSPanel>(CGRectMake(100, 100, 80, 50),
                                                   appkit::NSWindowStyleMaskNonactivatingPanel);
    panel->setContentView(
        std::make_shared<appkit::NSHostingView>(ui::color(ui::Paint::rgb(1, 0, 0))));
    panel->orderFront();
    EXPECT_FALSE(drawDesktop(world, {.pointer = platform::cg::CGPoint{10, 10}}));
}

TEST_F(DesktopPictureTest, ApplicationsReportAnIconUnlessLaunchedWithout) {
    const pid_t with = world.launchApp({.name = "Notes"});
    const pid_t without = world.launchApp({.name = "Tool", .icon = false});
    auto icon = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(with)->icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 128u);
    EXPECT_EQ(icon->pixel(64, 64).a, 255);
    EXPECT_EQ(icon->pixel(1, 1).a, 0) << "rounded corners";
    EXPECT_FALSE(
        appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(without)->icon());
}

}  // namespace
}  // namespace sim
