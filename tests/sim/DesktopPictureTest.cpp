// The desktop picture: an application window and one of our own panels land where they should,
// at both scales, the panel blended by its alpha; application icons as the workspace reports them.
#include <gtest/gtest.h>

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
