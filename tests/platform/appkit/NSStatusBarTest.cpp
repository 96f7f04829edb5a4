// The status bar and its menus against the simulated machine: items in the menu bar right to
// left, clicks through the input dispatcher, a menu opening as a window in the one stack,
// rows chosen by a click or a key equivalent, dismissal, and actions without a target.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSHostingView.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWindow.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/input/Person.h"
#include "tests/support/DesktopFixture.h"

namespace platform::appkit {
namespace {

using namespace std::chrono_literals;
namespace cg = platform::cg;
namespace cf = platform::cf;

// The fixture gives each test one square status item. Its logging selectors record a name and add
// " (menu open)" when the menu is still open at the time of the call. The tests use that suffix to
// tell whether an action ran before or after its menu closed.
class NSStatusBarTest : public testsupport::DesktopFixture {
  protected:
    // Members are initialised before this body runs, so the process is launched and the status
    // item is created before the process becomes the own application.
    NSStatusBarTest() { world.setOwnApplication(own); }

    // windowNumber is signed, while the window server and the simulated person take a CGWindowID,
    // so the number is cast.
    static cg::CGWindowID numberOf(const std::shared_ptr<NSWindow>& window) {
        return static_cast<cg::CGWindowID>(window->windowNumber());
    }
    // A selector on `target` that logs `name`.
    Selector logging(std::string name) {
        // The lambda dereferences menu, so a logging selector must only fire once menu has been
        // set. Every test that triggers one sets menu first, even when the menu is never attached.
        return {name,
                [this, name] { log.push_back(name + (menu->isOpen() ? " (menu open)" : "")); }};
    }
    // A menu with an action row, a disabled row, a separator and the terminate row.
    void attachMenu() {
        // Row indices are 0 About, 1 Settings, 2 Disabled, 3 the separator and 4 Quit. The rowTag
        // calls below use these numbers.
        menu = std::make_shared<NSMenu>();
        // About and Settings get the living target, so their actions are delivered. The empty
        // string gives About no key equivalent.
        menu->addItemWithTitle("About", logging("about"), "")->setTarget(target);
        menu->addItemWithTitle("Settings\u2026", logging("settings"), ",")->setTarget(target);
        menu->addItemWithTitle("Disabled", logging("disabled"), "d")->setEnabled(false);
        menu->addItem(NSMenuItem::separatorItem());
        // Quit gets no target, so its terminate selector has to be answered by the application
        // itself.
        menu->addItemWithTitle("Quit", terminateSelector(), "q");
        item->setMenu(menu);
    }
    void openByClick() {
        // The click goes through the simulated person and the input dispatcher to the view tagged
        // "statusItem.button" in the item's window. The menu must be open afterwards.
        ASSERT_TRUE(person.click(numberOf(item->window()), "statusItem.button"));
        ASSERT_TRUE(menu->isOpen());
    }
    void key(std::string characters, std::uint16_t code, NSEventModifierFlags flags) {
        // Running until idle lets the dispatched key and any action it schedules finish before the
        // test looks at the log.
        world.input().keyDown({characters, code, flags});
        runtime.runUntilIdle();
    }

    pid_t own = world.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
    sim::Person person{world, runtime};
    std::vector<std::string> log;
    // The int's value is never read. The pointer only stands for a living target, and resetting it
    // stands for a target that has gone.
    std::shared_ptr<int> target = std::make_shared<int>(0);
    // The item is square, so its width equals the bar's thickness (checked in the first test).
    std::shared_ptr<NSStatusItem> item =
        NSStatusBar::systemStatusBar().statusItemWithLength(NSSquareStatusItemLength);
    std::shared_ptr<NSMenu> menu;
};

TEST_F(NSStatusBarTest, ItemsStandRightToLeftInCreationOrderAndARemovalClosesTheGap) {
    // Variable length makes this item as wide as its title, which is set on the next line.
    auto second = NSStatusBar::systemStatusBar().statusItemWithLength(NSVariableStatusItemLength);
    second->button()->setTitle("Beta");
    const auto screen = NSScreen::mainScreen()->frame();
    const auto first = item->window()->frame();
    const auto next = second->window()->frame();

    EXPECT_DOUBLE_EQ(first.size.width, NSStatusBar::systemStatusBar().thickness());
    EXPECT_GT(next.size.width, first.size.width);  // as wide as its title
    // The second item's right edge meets the first item's left edge: items fill leftwards from the
    // right in creation order.
    EXPECT_DOUBLE_EQ(next.origin.x + next.size.width, first.origin.x);
    // The item's top edge is level with the top of the main screen.
    EXPECT_DOUBLE_EQ(first.origin.y + first.size.height, screen.origin.y + screen.size.height);
    EXPECT_EQ(world.windowServer().ownWindows()->window(numberOf(item->window()))->state.level,
              NSStatusWindowLevel);

    // After the removal the first item's button is gone. The second item moves right, so its right
    // edge now lies where the first item's right edge was.
    NSStatusBar::systemStatusBar().removeStatusItem(item);
    EXPECT_EQ(item->button(), nullptr);
    EXPECT_DOUBLE_EQ(second->window()->frame().origin.x + second->window()->frame().size.width,
                     first.origin.x + first.size.width);
}

TEST_F(NSStatusBarTest, AnImageIsScaledIntoItsSixteenPointsInTheMiddleOfTheItem) {
    // An 18-point image whose bitmap has 36 pixels a side, as the bundle's artwork has.
    item->button()->setImage(
        std::make_shared<NSImage>(cf::Image::filled(36, 36, {0, 0, 0, 255}), cg::CGSize{18, 18}));
    // At scale 1 the rendering has one pixel per point, and the item's window is 24 points square.
    const auto picture = item->window()->contentView()->host().render(1);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 24u);
    ASSERT_EQ(picture->height(), 24u);
    // This counts the opaque pixels. Exactly 256 means a 16-by-16 square, so the 18-point image
    // with 36 pixels per side was scaled to 16 points.
    long inked = 0;
    for (std::size_t y = 0; y < 24; ++y) {
        for (std::size_t x = 0; x < 24; ++x) inked += picture->pixel(x, y).a > 128 ? 1 : 0;
    }
    EXPECT_EQ(inked, 16 * 16);
    // A 16-pixel square centred in 24 covers rows 4 to 19. Row 12 is inside it, while rows 2 and
    // 21 are outside.
    EXPECT_GT(picture->pixel(12, 12).a, 128);
    EXPECT_LT(picture->pixel(12, 2).a, 128) << "nothing above the image's place";
    EXPECT_LT(picture->pixel(12, 21).a, 128) << "nothing below it";
}

TEST_F(NSStatusBarTest, AClickWithoutAMenuSendsTheButtonsActionToItsLivingTarget) {
    item->button()->setAction(logging("clicked"));
    // menu is set only so that the logging lambda has a menu whose isOpen it can ask.
    menu = std::make_shared<NSMenu>();  // not attached
    item->button()->setTarget(target);
    ASSERT_TRUE(person.click(numberOf(item->window()), "statusItem.button"));
    EXPECT_EQ(log, std::vector<std::string>{"clicked"});

    // With the target gone, performClick delivers nothing and the log keeps its single entry.
    target.reset();  // a gone target gets nothing
    item->button()->performClick();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(NSStatusBarTest, WithAMenuAClickOpensItAtPopUpLevelAndSendsNoButtonAction) {
    item->button()->setAction(logging("clicked"));
    item->button()->setTarget(target);
    attachMenu();

    openByClick();

    EXPECT_TRUE(log.empty());
    // The simulated machine records the open menu with its row titles, and the separator appears
    // as "-".
    const auto open = world.menus().openMenu();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->rows,
              (std::vector<std::string>{"About", "Settings\u2026", "Disabled", "-", "Quit"}));
    const auto shown = world.windowServer().ownWindows()->window(open->window);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->state.level, NSPopUpMenuWindowLevel);
    // Below the item, its left edge under the item's unless that would take it off the screen.
    const auto frame = menu->window()->frame();
    const auto screen = NSScreen::mainScreen()->frame();
    // The expected x is the smaller of the item's left edge and the rightmost x that keeps the
    // menu on screen. For example, an item at x 1400 on a 1440-wide screen with a 200-wide menu
    // gives min(1400, 1240) = 1240.
    EXPECT_LE(frame.origin.x, item->window()->frame().origin.x);
    EXPECT_DOUBLE_EQ(std::min(item->window()->frame().origin.x,
                              screen.origin.x + screen.size.width - frame.size.width),
                     frame.origin.x);
    // The menu hangs directly below the item: its top edge meets the item's bottom edge.
    EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height, item->window()->frame().origin.y);
    // performClick opens it too, and sends no action either.
    menu->cancelTracking();
    // cancelTracking has closed the menu, and performClick reopens it just as a click does.
    item->button()->performClick();
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(log.empty());
}

TEST_F(NSStatusBarTest, AClickedRowRunsItsActionAfterTheMenuClosedBeforeTheClickReturns) {
    attachMenu();
    openByClick();
    const auto window = numberOf(menu->window());
    // Detaching the menu from the item does not close it, so the click below still chooses a row.
    item->setMenu(nullptr);  // detached while open: the menu goes on tracking

    // rowTag(1) is the Settings row.
    ASSERT_TRUE(person.click(window, NSMenu::rowTag(1)));

    // The entry has no " (menu open)" suffix, so the action ran after the menu closed. It is
    // already in the log when the click returns.
    EXPECT_EQ(log, std::vector<std::string>{"settings"});
    EXPECT_FALSE(menu->isOpen());
    // The menu's window is still known to the window server, but it is hidden.
    EXPECT_FALSE(world.windowServer().ownWindows()->window(window)->state.visible);
    // The recorded opening keeps the title of the chosen row.
    EXPECT_EQ(world.menus().opened().back().chosen, "Settings\u2026");
}

TEST_F(NSStatusBarTest, ADisabledRowIsNotChosenAndTheMenuStaysOpen) {
    attachMenu();
    openByClick();
    // This clicks row 2, the disabled one, and then presses its key equivalent Command-D. Neither
    // chooses the row.
    ASSERT_TRUE(person.click(numberOf(menu->window()), NSMenu::rowTag(2)));
    key("d", 2, NSEventModifierFlagCommand);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(menu->isOpen());
}

TEST_F(NSStatusBarTest, AKeyEquivalentChoosesWhileTheMenuIsOpenAndOnlyThen) {
    attachMenu();
    // Command-comma with no menu open chooses nothing.
    key(",", 43, NSEventModifierFlagCommand);
    EXPECT_TRUE(log.empty());

    openByClick();
    // With no modifiers, the comma is not taken as the key equivalent.
    key(",", 43, 0);  // without Command: no choice
    EXPECT_TRUE(menu->isOpen());
    key(",", 43, NSEventModifierFlagCommand);

    EXPECT_EQ(log, std::vector<std::string>{"settings"});
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(NSStatusBarTest, EscapeOrAPressOutsideDismissesWithoutAChoice) {
    // Finder's window spans x 100 to 500, and the point 300,350 used below lies inside it. The
    // point 900,700 lies outside it.
    const pid_t finder = world.launchApp(sim::AppDescription::finder());
    world.openWindow(finder,
                     {.title = "Desktop folder", .frame = cg::CGRectMake(100, 200, 400, 300)});
    struct Case {
        const char* name;
        std::function<void()> dismiss;
    };
    const std::vector<Case> cases{
        {"escape", [&] { person.press(53); }},
        {"press on another application's window",
         [&] {
             // The comma operator moves the pointer there first and then clicks at that spot.
             person.rest(cg::CGPoint{300, 350}, 0s), person.click();
         }},
        {"press on the desktop",
         [&] {
             person.rest(cg::CGPoint{900, 700}, 0s), person.click();
         }},
        {"press on the status item itself",
         [&] { person.click(numberOf(item->window()), "statusItem.button"); }},
    };
    attachMenu();
    // Each case opens the menu again by clicking, then dismisses it in its own way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openByClick();
        c.dismiss();
        EXPECT_FALSE(menu->isOpen());
        EXPECT_TRUE(log.empty());
        // A chosen value of nullopt means this opening ended without a choice.
        EXPECT_EQ(world.menus().opened().back().chosen, std::nullopt);
        EXPECT_FALSE(world.menus().openMenu());
    }
}

TEST_F(NSStatusBarTest, TheTerminateRowWithoutATargetTerminatesTheApplication) {
    attachMenu();
    openByClick();
    // Command-Q chooses the Quit row. That row has no target, so its terminate selector reaches
    // the shared application.
    key("q", 12, NSEventModifierFlagCommand);
    EXPECT_TRUE(NSApplication::shared().isTerminated());
}

TEST_F(NSStatusBarTest, AnActionWithoutATargetThatTheApplicationDoesNotAnswerReachesNobody) {
    NSMenuItem orphan("Orphan", logging("orphan"), "");
    // With no target set, sendAction returns false and nothing is logged.
    EXPECT_FALSE(orphan.sendAction());
    NSMenuItem gone("Gone", logging("gone"), "");
    gone.setTarget(std::make_shared<int>(1));  // dies at once
    // A target that has already gone is treated like no target: sendAction returns false.
    EXPECT_FALSE(gone.sendAction());
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(NSApplication::shared().isTerminated());
}

}  // namespace
}  // namespace platform::appkit
