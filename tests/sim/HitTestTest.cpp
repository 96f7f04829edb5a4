// The machine's one hit test (Kernel::hitTestLocked) against what the input dispatcher and the
// accessibility element-at-position make of the same points: levels, the front application's
// lift, the Stage Manager strip over the stage and under the floating windows, our panel over
// every other window, a window that lets the mouse through.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/CF.h"
#include "platform/ui/View.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DesktopFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cg = platform::cg;
namespace ui = platform::ui;
using platform::cg::CGPoint;
using platform::cg::CGWindowID;
using Kind = sim::StackHit::Kind;

class HitTestTest : public testsupport::DesktopFixture {
  protected:
    HitTestTest() {
        world.permissions().setAccessibilityEnabled(true);
        world.stageManager().setEnabled(true);
        world.activate(mail);
        runtime.runUntilIdle();
    }

    // A panel of ours at `global` (top-left origin) of `level`.
    std::shared_ptr<appkit::NSPanel> panel(cg::CGRect global, appkit::NSWindowLevel level) {
        const cg::CGRect frame{{global.origin.x, 982 - global.origin.y - global.size.height},
                               global.size};
        auto p =
            std::make_shared<appkit::NSPanel>(frame, appkit::NSWindowStyleMaskNonactivatingPanel);
        p->setLevel(level);
        p->setContentView(std::make_shared<appkit::NSHostingView>(
            ui::color(ui::Paint::gray()).frame(global.size.width, global.size.height)));
        p->orderFront();
        panels.push_back(p);
        return p;
    }
    static CGWindowID number(const std::shared_ptr<appkit::NSPanel>& p) {
        return static_cast<CGWindowID>(p->windowNumber());
    }
    sim::StackHit hitAt(CGPoint p) {
        auto lock = world.lock();
        return world.hitTestLocked(p);
    }

    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    pid_t prompter = world.launchApp({.name = "Prompter", .bundleID = "com.example.prompter"});
    // Mail is in front, its window covers the strip's place; Notes waits in the strip.
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(0, 30, 1200, 800)});
    // Opened after Mail's, so in front of it in the stack, but Mail is the front application.
    CGWindowID list = world.openWindow(notes, {.title = "List", .frame = cg::CGRectMake(500, 100, 300, 300)});
    CGWindowID prompt = world.openWindow(
        prompter, {.title = "Prompt", .frame = cg::CGRectMake(900, 100, 200, 200), .level = 8});
    CGWindowID clear = world.openWindow(
        prompter, {.title = "Clear", .frame = cg::CGRectMake(1000, 500, 100, 100), .alpha = 0});
    std::vector<std::shared_ptr<appkit::NSPanel>> panels;
};

TEST_F(HitTestTest, TheDispatcherAndTheAccessibilityHitTestFindWhatTheOneHitTestFinds) {
    const auto floating = panel(cg::CGRectMake(100, 150, 100, 100), appkit::NSFloatingWindowLevel);
    const auto ours = panel(cg::CGRectMake(400, 400, 100, 100), appkit::NSPopUpMenuWindowLevel);
    const auto menu = panel(cg::CGRectMake(450, 450, 100, 100), appkit::NSPopUpMenuWindowLevel);
    const auto through = panel(cg::CGRectMake(700, 500, 100, 100), appkit::NSFloatingWindowLevel);
    through->setIgnoresMouseEvents(true);
    const auto tiles = world.stageManager().tiles();
    ASSERT_EQ(tiles.size(), 2u);  // Notes, then the prompter
    ASSERT_EQ(tiles[0].application, notes);
    const cg::CGRect notesTile = tiles[0].frame;

    struct Case {
        const char* name;
        CGPoint at;
        Kind kind;
        CGWindowID window;  // own and other; 0 for a tile and the desktop
    };
    const Case cases[] = {
        {"the front application's window over a later one of its level", {600, 200}, Kind::other,
         inbox},
        {"a higher level over the front application", {950, 150}, Kind::other, prompt},
        {"the strip over the stage's window", {30, 100}, Kind::tile, 0},
        {"a floating panel over the strip", {150, 190}, Kind::own, number(floating)},
        {"our panel over other windows", {420, 420}, Kind::own, number(ours)},
        {"the menu ordered in last over our panel of its level", {470, 470}, Kind::own,
         number(menu)},
        {"a panel that lets the mouse through", {750, 550}, Kind::other, inbox},
        {"a window of alpha 0", {1050, 550}, Kind::other, inbox},
        {"the desktop", {1400, 900}, Kind::none, 0},
    };
    const auto systemWide = ax::AXUIElementCreateSystemWide();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::StackHit hit = hitAt(c.at);
        EXPECT_EQ(hit.kind, c.kind);
        EXPECT_EQ(hit.window, c.window);
        if (c.kind == Kind::tile) {
            EXPECT_EQ(hit.frame, notesTile);
        }

        world.input().movePointer(c.at);
        runtime.runUntilIdle();
        const auto delivery = world.input().lastDelivery();
        ASSERT_TRUE(delivery);
        EXPECT_EQ(delivery->monitors, c.kind == Kind::own ? appkit::events::Route::local
                                                          : appkit::events::Route::global);
        EXPECT_EQ(delivery->window, c.kind == Kind::own ? c.window : 0);

        ax::AXUIElementRef found;
        const ax::AXError error = ax::AXUIElementCopyElementAtPosition(
            systemWide, static_cast<float>(c.at.x), static_cast<float>(c.at.y), &found);
        switch (c.kind) {
        case Kind::other:
            ASSERT_EQ(error, ax::kAXErrorSuccess);
            EXPECT_TRUE(platform::cf::CFEqual(found, world.windowElement(c.window)));
            break;
        case Kind::tile:
            ASSERT_EQ(error, ax::kAXErrorSuccess);
            EXPECT_TRUE(platform::cf::CFEqual(found, tiles[0].element));
            break;
        default:  // our own windows have no elements in the machine
            EXPECT_EQ(error, ax::kAXErrorNoValue);
        }
    }
}

// An application element looks at its own windows and tiles only, wherever others lie above.
TEST_F(HitTestTest, AnApplicationScopedQueryPassesOverOtherProcesses) {
    panel(cg::CGRectMake(500, 100, 100, 100), appkit::NSPopUpMenuWindowLevel);
    ax::AXUIElementRef found;
    ASSERT_EQ(ax::AXUIElementCopyElementAtPosition(ax::AXUIElementCreateApplication(notes), 550,
                                                   150, &found),
              ax::kAXErrorSuccess);
    EXPECT_TRUE(platform::cf::CFEqual(found, world.windowElement(list)))
        << "under our panel and Mail's window";
    EXPECT_EQ(ax::AXUIElementCopyElementAtPosition(ax::AXUIElementCreateApplication(notes), 30,
                                                   100, &found),
              ax::kAXErrorNoValue)
        << "the strip's tile is the window manager's";
}

// The pointer's path may ask it on every move, and the accessibility hit test from a worker.
TEST_F(HitTestTest, AHitTestAllocatesNothing) {
    panel(cg::CGRectMake(100, 150, 100, 100), appkit::NSFloatingWindowLevel);
    world.stageManager().tiles();
    for (const CGPoint p : {CGPoint{30, 100}, CGPoint{150, 190}, CGPoint{600, 200},
                            CGPoint{1400, 900}}) {
        auto lock = world.lock();
        testsupport::AllocationScope scope;
        const sim::StackHit hit = world.hitTestLocked(p);
        EXPECT_EQ(scope.count(), 0u) << p.x << "," << p.y << " kind " << static_cast<int>(hit.kind);
    }
}

}  // namespace
