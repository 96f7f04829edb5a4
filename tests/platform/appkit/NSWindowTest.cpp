// Windows and panels against the simulated window server: alpha animations read in virtual
// time and the rule for a superseded one, window numbers and levels in the window list, key
// windows, closing, hosting views, pointer routing from the window server to the views, and a
// window that outlives its machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/NSAnimationContext.h"
#include "platform/appkit/NSHostingController.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "platform/observation/Observation.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/controls/Picker.h"
#include "sim/Installation.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/World.h"
#include "sim/input/Person.h"
#include "tests/support/DesktopFixture.h"

namespace platform::appkit {
namespace {

using namespace std::chrono_literals;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace ui = platform::ui;

// The fixture helpers make panels at a level and run a linear alpha fade in an animation group.
// They also read the on-screen window list through CGWindowListCopyWindowInfo, keeping only each
// window's number, layer and owner pid.
class NSWindowTest : public testsupport::DesktopFixture {
  protected:
    std::shared_ptr<NSPanel> panel(cg::CGRect frame, NSWindowLevel level) {
        // Each panel uses the non-activating style. Its level is set before it is ordered in, so
        // it is listed at that level.
        auto p = std::make_shared<NSPanel>(frame, NSWindowStyleMaskNonactivatingPanel);
        p->setLevel(level);
        return p;
    }
    // Fades `window` to `to` over `seconds`, linearly; `done` counts the completion.
    void fade(NSWindow& window, double to, double seconds, int& done) {
        // The first closure configures the group. The duration and timing function apply to
        // animator changes made inside it. The second closure runs when the group completes.
        NSAnimationContext::runAnimationGroup(
            [&](NSAnimationContext& context) {
                context.setDuration(seconds);
                context.setTimingFunction(NSAnimationTimingFunction::linear);
                // Inside a group, the animator's setAlphaValue starts an animation rather than
                // setting the value at once.
                window.animator().setAlphaValue(to);
            },
            [&done] { ++done; });
    }
    struct Listed {
        std::int64_t number, level;
        pid_t owner;
        // Equality is defaulted so that whole lists can be compared with a single EXPECT_EQ.
        friend bool operator==(const Listed&, const Listed&) = default;
    };
    std::vector<Listed> windowList() {
        std::vector<Listed> out;
        // Only on-screen windows are listed, relative to window 0. The expected lists below put
        // higher levels first.
        auto list = cg::CGWindowListCopyWindowInfo(cg::kCGWindowListOptionOnScreenOnly, 0);
        for (cf::CFIndex i = 0; i < list->count(); ++i) {
            // The test takes for granted that every entry has a number, a layer and an owner pid.
            auto e = cf::cast<cf::Dictionary>(list->at(i));
            out.push_back(
                {(*e->valueOfType<cf::Number>(cg::kCGWindowNumber))->int64Value(),
                 (*e->valueOfType<cf::Number>(cg::kCGWindowLayer))->int64Value(),
                 static_cast<pid_t>(
                     (*e->valueOfType<cf::Number>(cg::kCGWindowOwnerPID))->int64Value())});
        }
        return out;
    }
};

TEST_F(NSWindowTest, AlphaAnimationIsReadMidwayInVirtualTimeAndCompletesAtItsEnd) {
    auto p = panel(cg::CGRectMake(100, 100, 200, 100), NSFloatingWindowLevel);
    p->setAlphaValue(0);
    p->orderFront();
    int done = 0;
    fade(*p, 1, 0.2, done);
    // No virtual time has passed yet, so alpha is still at its starting value.
    EXPECT_EQ(p->alphaValue(), 0);
    runtime.advance(100ms);
    // The fade is linear over 0.2 s, so after 100 ms alpha is 0 + 1 × 0.1 / 0.2 = 0.5.
    EXPECT_DOUBLE_EQ(p->alphaValue(), 0.5);
    EXPECT_EQ(done, 0);
    runtime.advance(100ms);
    EXPECT_EQ(p->alphaValue(), 1);
    // The completion has run within the advance that reached the end of the fade.
    EXPECT_EQ(done, 1);
    // Outside a group the animator sets at once.
    p->animator().setAlphaValue(0.3);
    EXPECT_DOUBLE_EQ(p->alphaValue(), 0.3);
}

TEST_F(NSWindowTest, ASupersededAnimationStopsWhereItIsAndItsGroupCompletes) {
    auto p = panel(cg::CGRectMake(100, 100, 200, 100), NSFloatingWindowLevel);
    p->setAlphaValue(0);
    p->orderFront();
    int first = 0, second = 0;
    fade(*p, 1, 1.0, first);
    runtime.advance(250ms);
    fade(*p, 0, 0.5, second);
    // After 250 ms of a 1 s fade from 0 to 1, alpha is 0.25, and the new fade starts from there.
    EXPECT_DOUBLE_EQ(p->alphaValue(), 0.25) << "the new animation starts where the old one was";
    runtime.runUntilIdle();
    // The superseded group's completion has run by the time the queue is idle.
    EXPECT_EQ(first, 1) << "the replaced group has ended";
    runtime.advance(250ms);
    // Halfway through the 0.5 s fade from 0.25 down to 0, alpha is 0.25 − 0.25 × 0.5 = 0.125.
    EXPECT_DOUBLE_EQ(p->alphaValue(), 0.125);
    EXPECT_EQ(second, 0);
    // A direct setAlphaValue supersedes the running fade the same way, so the second group also
    // completes.
    p->setAlphaValue(0.9);  // an immediate change supersedes too
    runtime.runUntilIdle();
    EXPECT_EQ(second, 1);
    runtime.advance(1s);
    // A second later alpha is still 0.9, so the stopped fade no longer writes to it.
    EXPECT_DOUBLE_EQ(p->alphaValue(), 0.9);
}

TEST_F(NSWindowTest, WindowsGetNumbersFromTheWindowServerAndAreListedAtTheirLevels) {
    // The own process uses the accessory policy, and the panels it orders in are listed under its
    // pid.
    const pid_t self =
        world.launchApp({.name = "Vistrel 2", .policy = NSApplicationActivationPolicyAccessory});
    world.setOwnApplication(self);
    const pid_t mail = world.launchApp({.name = "Mail"});
    const auto inbox = world.openWindow(mail, {.title = "Inbox"});
    auto floating = panel(cg::CGRectMake(0, 0, 100, 100), NSFloatingWindowLevel);
    auto status = panel(cg::CGRectMake(0, 0, 50, 50), NSStatusWindowLevel);
    // A window gets a number only when it is ordered in; before that its number is 0.
    EXPECT_EQ(floating->windowNumber(), 0) << "no number before it is ordered in";
    floating->orderFront();
    // orderFrontRegardless also gets a number from the window server, distinct from the floating
    // panel's number.
    status->orderFrontRegardless();
    EXPECT_NE(floating->windowNumber(), 0);
    EXPECT_NE(floating->windowNumber(), status->windowNumber());
    EXPECT_NE(floating->windowNumber(), inbox);
    // The list runs from the status level down to the floating level and then to Mail's window at
    // level 0.
    EXPECT_EQ(windowList(),
              (std::vector<Listed>{{status->windowNumber(), NSStatusWindowLevel, self},
                                   {floating->windowNumber(), NSFloatingWindowLevel, self},
                                   {inbox, 0, mail}}));
    // orderOut takes the status panel off the on-screen list, which leaves two entries.
    status->orderOut();
    EXPECT_EQ(windowList().size(), 2u);
    // A window opened later never gets a number one of ours has.
    const auto later = world.openWindow(mail, {.title = "Later"});
    // The window server does not reuse our numbers for another application's new window.
    EXPECT_NE(later, status->windowNumber());
    EXPECT_NE(later, floating->windowNumber());
}

// Overriding canBecomeKeyWindow to true lets a borderless panel become key, which a plain
// borderless window cannot do.
class KeyablePanel final : public NSPanel {
  public:
    using NSPanel::NSPanel;
    bool canBecomeKeyWindow() const override { return true; }
};

class WillCloseRecorder final : public NSWindowDelegate {
  public:
    // Records whether the window was still visible when windowWillClose was called. The value
    // stays nullopt if the delegate was never called.
    void windowWillClose(NSWindow& window) override { closedWhileVisible = window.isVisible(); }
    std::optional<bool> closedWhileVisible;
};

TEST_F(NSWindowTest, OnlyWindowsThatMayBecomeKeyDoAndClosingTellsTheDelegateFirst) {
    auto borderless =
        std::make_shared<NSWindow>(cg::CGRectMake(0, 0, 10, 10), NSWindowStyleMaskBorderless);
    auto titled = std::make_shared<NSWindow>(cg::CGRectMake(0, 0, 10, 10), NSWindowStyleMaskTitled);
    auto keyable =
        std::make_shared<KeyablePanel>(cg::CGRectMake(0, 0, 10, 10), NSWindowStyleMaskBorderless);
    // A borderless window is ordered front but does not become key.
    borderless->makeKeyAndOrderFront();
    EXPECT_FALSE(borderless->isKeyWindow());
    EXPECT_TRUE(borderless->isVisible());
    titled->makeKeyAndOrderFront();
    EXPECT_TRUE(titled->isKeyWindow());
    // Making the panel key takes key status from the titled window, so only one window is key at a
    // time.
    keyable->makeKeyWindow();
    EXPECT_TRUE(keyable->isKeyWindow());
    EXPECT_FALSE(titled->isKeyWindow());
    EXPECT_EQ(NSWindow::keyWindowOfApplication(), keyable);
    auto recorder = std::make_shared<WillCloseRecorder>();
    keyable->setDelegate(recorder);
    keyable->orderFront();
    // close calls the delegate while the window is still visible, then hides it and clears the
    // application's key window.
    keyable->close();
    EXPECT_EQ(recorder->closedWhileVisible, true);
    EXPECT_FALSE(keyable->isVisible());
    EXPECT_EQ(NSWindow::keyWindowOfApplication(), nullptr);
}

TEST_F(NSWindowTest, AHostingControllerSizesItsWindowOnlyWithSizingOptions) {
    // The content has a fixed frame of 120 by 80, which is also its fitting size.
    const ui::View content = ui::color(ui::Paint::primary()).frame(120, 80);
    auto sized = std::make_shared<NSHostingController>(content);
    auto window = std::make_shared<NSPanel>(cg::CGRect{{10, 20}, {300, 200}},
                                            NSWindowStyleMaskNonactivatingPanel,
                                            NSBackingStoreBuffered, true);
    EXPECT_EQ(window->backingType(), NSBackingStoreBuffered);
    EXPECT_TRUE(window->isDeferred());
    // With its default sizing options, the controller resizes the window to the content's fitting
    // size and keeps the origin. Here 10,20 at 300×200 becomes 10,20 at 120×80.
    window->setContentViewController(sized);
    EXPECT_EQ(window->frame(), (cg::CGRect{{10, 20}, {120, 80}}))
        << "the fitting size, origin kept";
    EXPECT_EQ(window->contentView(), sized->view());

    auto unsized = std::make_shared<NSHostingController>(content);
    // With no sizing options, the window keeps its size and the view is stretched to fill it
    // instead.
    unsized->setSizingOptions(NSHostingSizingOptionsNone);
    // The window is first set back to 300×200, because the previous controller had shrunk it.
    window->setContentSize({300, 200});
    window->setContentViewController(unsized);
    EXPECT_EQ(window->frame().size, (cg::CGSize{300, 200})) << "the empty set never sizes";
    EXPECT_EQ(unsized->view()->frame(), (cg::CGRect{{0, 0}, {300, 200}}));

    // Setting a view directly also clears the window's content view controller.
    window->setContentView(std::make_shared<NSHostingView>(content));
    EXPECT_EQ(window->contentViewController(), nullptr) << "a view set directly has no controller";
}

TEST_F(NSWindowTest, PointerInputReachesTheViewsOfTheTopmostWindowThatTakesMouseEvents) {
    std::vector<std::string> log;
    // hoverable builds a 100-point square view that logs "name in" or "name out" as the pointer
    // enters or leaves it.
    auto hoverable = [&log](std::string name) {
        return ui::color(ui::Paint::gray()).frame(100, 100).onHover([&log, name](bool inside) {
            log.push_back(name + (inside ? " in" : " out"));
        });
    };
    // Both at the top left of the 982-point-high main display; the upper one lets the mouse
    // through until told otherwise.
    auto lower = panel(cg::CGRectMake(0, 882, 100, 100), NSFloatingWindowLevel);
    // Window frames count from the bottom, so 882 + 100 = 982 is the display's top edge. Pointer
    // positions below count from the top, so {50, 50} lies inside both panels.
    auto upper = panel(cg::CGRectMake(0, 882, 100, 100), NSStatusWindowLevel);
    auto lowerView = std::make_shared<NSHostingView>(hoverable("lower"));
    auto upperView = std::make_shared<NSHostingView>(hoverable("upper"));
    // The hosting view's fitting size is the content's fixed frame.
    EXPECT_EQ(upperView->fittingSize(), (cg::CGSize{100, 100}));
    lower->setContentView(lowerView);
    upper->setContentView(upperView);
    EXPECT_EQ(upperView->frame(), (cg::CGRect{{0, 0}, {100, 100}}));
    // While the upper panel ignores mouse events, the pointer reaches the lower panel beneath it.
    upper->setIgnoresMouseEvents(true);
    lower->orderFront();
    upper->orderFront();
    // Each move posts a pointer event and then drains the queue, so the hover callbacks have run
    // before the next check.
    auto move = [&](cg::CGPoint p) {
        world.input().movePointer(p);
        runtime.runUntilIdle();
    };
    move({50, 50});
    EXPECT_EQ(world.input().ownWindowUnderPointer(), lower->windowNumber());
    // Once the upper panel takes mouse events again, the next move lands on it. That yields "lower
    // out" followed by "upper in".
    upper->setIgnoresMouseEvents(false);
    move({60, 50});
    EXPECT_EQ(world.input().ownWindowUnderPointer(), upper->windowNumber());
    move({500, 500});
    // 500,500 lies outside both panels, so no own window is under the pointer (0) and the upper
    // panel logs "upper out".
    EXPECT_EQ(world.input().ownWindowUnderPointer(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"lower in", "lower out", "upper in", "upper out"}));
}

}  // namespace
}  // namespace platform::appkit

namespace platform::appkit {
namespace {

// The window additions of the shell: centring, the close button a person presses, and the
// flags a window was made with.
class NSWindowShellTest : public testsupport::DesktopFixture {
  protected:
    // The main display is 1440×900 at the origin, and a 1920×1080 display lies to its right.
    NSWindowShellTest() {
        world.displays().setDisplays(
            {cg::CGRectMake(0, 0, 1440, 900), cg::CGRectMake(1440, 0, 1920, 1080)});
    }
    // By default a titled window is also closable. Passing 0 as extra gives a titled window with
    // no close button.
    std::shared_ptr<NSWindow> titled(cg::CGRect frame,
                                     NSWindowStyleMask extra = NSWindowStyleMaskClosable) {
        return std::make_shared<NSWindow>(frame, NSWindowStyleMaskTitled | extra);
    }
    sim::Person person{world, runtime};
};

TEST_F(NSWindowShellTest, CenterUsesTheKeyWindowsScreenElseTheMainOne) {
    auto window = titled(cg::CGRectMake(0, 0, 700, 560));
    window->center();
    const auto main = NSScreen::mainScreen()->visibleFrame();
    // The window is centred in the main screen's visible frame. For example, with a width of 1440,
    // (1440 − 700) / 2 = 370.
    EXPECT_DOUBLE_EQ(window->frame().origin.x, (main.size.width - 700) / 2);
    // The frame, title bar included, is centred.
    EXPECT_DOUBLE_EQ(window->frame().origin.y,
                     main.origin.y + (main.size.height - window->frame().size.height) / 2);

    // This key window at x 2000 lies on the second display, so centring now uses that screen: 1440
    // + (1920 − 700) / 2 = 2050.
    auto key = titled(cg::CGRectMake(2000, 300, 100, 100));
    key->makeKeyAndOrderFront();
    window->center();
    EXPECT_DOUBLE_EQ(window->frame().origin.x, 1440 + (1920 - 700) / 2.0);
}

TEST_F(NSWindowShellTest, APersonPressingTheCloseButtonClosesTheWindowAfterWillClose) {
    auto window = titled(cg::CGRectMake(100, 100, 300, 200));
    auto recorder = std::make_shared<WillCloseRecorder>();
    window->setDelegate(recorder);
    window->makeKeyAndOrderFront();
    const auto number = static_cast<cg::CGWindowID>(window->windowNumber());

    // The simulated person presses and releases on the close button of the window with this
    // number. The call returns true when it finds the button.
    ASSERT_TRUE(person.pressCloseButton(number));

    EXPECT_EQ(recorder->closedWhileVisible, true);
    EXPECT_FALSE(window->isVisible());
    // Released when closed (the default): it left the window server and cannot come back.
    EXPECT_FALSE(world.windowServer().ownWindows()->window(number));
    // A released window cannot be ordered in again, so it stays hidden.
    window->orderFront();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(NSWindowShellTest, APressThatLeavesTheCloseButtonOrAWindowWithoutOneClosesNothing) {
    auto kept = titled(cg::CGRectMake(100, 100, 300, 200));
    // When not released on close, the window keeps its place in the window server.
    kept->setReleasedWhenClosed(false);
    kept->makeKeyAndOrderFront();
    const auto number = static_cast<cg::CGWindowID>(kept->windowNumber());
    // The window server's frame gives the global origin, and the close button's frame is added to
    // it to find the button on screen.
    const auto frame = world.windowServer().ownWindows()->globalFrame(
        world.windowServer().ownWindows()->window(number)->state);
    const auto button = *kept->closeButtonFrame();
    person.rest(
        cg::CGPoint{frame.origin.x + button.origin.x + 2, frame.origin.y + button.origin.y + 2},
        0s);
    // The mouse is pressed on the button, moved off to the middle of the window and released
    // there. A press released off the button does not close the window.
    world.input().mouseDown();
    person.rest(cg::CGPoint{frame.origin.x + 150, frame.origin.y + 100}, 0s);
    world.input().mouseUp();
    runtime.runUntilIdle();
    EXPECT_TRUE(kept->isVisible());

    auto plain = titled(cg::CGRectMake(500, 100, 300, 200), 0);  // titled, not closable
    plain->orderFront();
    // Without a close button, pressCloseButton finds nothing to press and returns false.
    EXPECT_FALSE(person.pressCloseButton(static_cast<cg::CGWindowID>(plain->windowNumber())));

    // Not released: closed, it keeps its number and shows again.
    ASSERT_TRUE(person.pressCloseButton(number));
    EXPECT_FALSE(kept->isVisible());
    kept->orderFront();
    EXPECT_TRUE(kept->isVisible());
    // A kept window reappears under the same number it had before closing.
    EXPECT_EQ(kept->windowNumber(), number);
}

// The frame the window draws for its style: a titled window its title bar (title, the three
// buttons at their places, those its style lacks dimmed) above the content, with rounded
// corners; a borderless one its content alone, edge to edge.
TEST_F(NSWindowShellTest, ATitledWindowDrawsItsTitleBarAboveItsContentAndABorderlessOneNone) {
    const ui::Paint green = ui::Paint::rgb(0, 0.8, 0);
    auto make = [&](NSWindowStyleMask style) {
        auto window = std::make_shared<NSWindow>(cg::CGRectMake(100, 100, 300, 200), style);
        window->setContentView(std::make_shared<NSHostingView>(ui::color(green)));
        window->setTitle("Welcome");
        return window;
    };
    // These thresholds classify pixels as green content, the red close button or a grey dimmed
    // button. Grey requires full opacity.
    auto isGreen = [](cf::PixelBGRA p) { return p.g > 180 && p.r < 40 && p.b < 40; };
    auto isRed = [](cf::PixelBGRA p) { return p.r > 220 && p.g < 140 && p.b < 140; };
    auto isGrey = [](cf::PixelBGRA p) {
        return std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8 && p.a == 255;
    };

    auto titled = make(NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    // The title bar adds 28 points: 200 + 28 = 228. The origin stays at 100,100, so the window
    // grows upwards.
    EXPECT_EQ(titled->frame(), cg::CGRectMake(100, 100, 300, 228)) << "the frame grows upwards";
    EXPECT_EQ(titled->contentView()->frame(), cg::CGRectMake(0, 0, 300, 200));
    // At scale 1 the rendering covers the bar and the content, 228 rows with row 0 at the top of
    // the bar.
    const auto image = titled->renderContent(1, nullptr);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->height(), 228u);
    // The three buttons sit in row 14 at x 14, 34 and 54. Only the close button is live, because
    // the style is closable.
    EXPECT_TRUE(isRed(image->pixel(14, 14))) << "the close button, live";
    EXPECT_TRUE(isGrey(image->pixel(34, 14))) << "minimise, dimmed: not miniaturizable";
    EXPECT_TRUE(isGrey(image->pixel(54, 14))) << "zoom, dimmed: not resizable";
    // This counts dark pixels in the band x 110 to 190, y 6 to 22, in the middle of the 300-wide
    // bar.
    int dark = 0;  // the title's glyphs, centred on the bar
    for (std::size_t x = 110; x < 190; ++x) {
        for (std::size_t y = 6; y < 22; ++y) dark += image->pixel(x, y).g < 120 ? 1 : 0;
    }
    EXPECT_GT(dark, 40) << "the title is drawn";
    // Row 20 lies within the 28-row bar, and row 30 lies in the content below it.
    EXPECT_FALSE(isGreen(image->pixel(150, 20))) << "the bar, not the content";
    EXPECT_TRUE(isGreen(image->pixel(150, 30))) << "the content starts under the bar";
    EXPECT_TRUE(isGreen(image->pixel(150, 227)));
    // Both left corners are transparent because of the rounded corners.
    EXPECT_EQ(image->pixel(0, 0).a, 0) << "a rounded corner";
    EXPECT_EQ(image->pixel(0, 227).a, 0);

    auto all = make(NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                    NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable);
    // With the miniaturizable and resizable styles, the other two buttons are drawn live, not
    // grey.
    const auto lit = all->renderContent(1, nullptr);
    EXPECT_FALSE(isGrey(lit->pixel(34, 14))) << "minimise, live";
    EXPECT_FALSE(isGrey(lit->pixel(54, 14))) << "zoom, live";

    auto borderless = make(NSWindowStyleMaskBorderless);
    EXPECT_EQ(borderless->frame(), cg::CGRectMake(100, 100, 300, 200));
    // A borderless window has no close button frame.
    EXPECT_FALSE(borderless->closeButtonFrame());
    const auto bare = borderless->renderContent(1, nullptr);
    ASSERT_TRUE(bare);
    // The corners and the places where a titled window's bar and buttons would be are all content
    // green.
    for (const auto& [x, y] : {std::pair{0, 0}, {14, 14}, {150, 10}, {299, 199}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(isGreen(bare->pixel(x, y))) << "content edge to edge, no bar, no corner";
    }

    // Through the machine: a click on the content reaches it where it now lies, under the bar.
    int taps = 0;
    titled->setContentView(std::make_shared<NSHostingView>(
        ui::color(green).onTapGesture([&taps] { ++taps; }).tag("content")));
    titled->makeKeyAndOrderFront();
    const auto number = static_cast<cg::CGWindowID>(titled->windowNumber());
    // A point 14 points above the content's top edge falls in the middle of the 28-point bar.
    const auto bar = person.globalPoint(number, {150, -14});
    ASSERT_TRUE(bar);
    person.rest(*bar, 0s);
    person.click();
    EXPECT_EQ(taps, 0) << "the title bar is not the content";
    // A click on the view tagged "content" lands below the bar and reaches its tap handler.
    ASSERT_TRUE(person.click(number, "content"));
    EXPECT_EQ(taps, 1);
}

// A pop-up button's menu is a menu window over the form, in the one stack; at the corner of the
// screen it moves back inside rather than being cut off.
TEST_F(NSWindowShellTest, APopUpButtonsMenuFloatsOverItsWindowAndStaysInsideTheScreen) {
    // The picker reads and writes this observable through a binding, so the chosen row can be
    // checked afterwards.
    auto index = std::make_shared<platform::observation::Observable<std::size_t>>(0);
    // The window spans x 1240 to 1440, so its right edge meets the main screen's right edge, and
    // it stands at y 0.
    auto window = titled(cg::CGRectMake(1440 - 200, 0, 200, 40));  // the main screen's corner
    window->setContentView(std::make_shared<NSHostingView>(
        ui::picker(ui::text("Side"), ui::Binding<std::size_t>::observed(index),
                   {"Left", "Right", "Automatic"}, ui::PickerStyle::menu)
            .padding(8)));
    window->makeKeyAndOrderFront();
    runtime.runUntilIdle();
    const auto number = static_cast<cg::CGWindowID>(window->windowNumber());
    // Clicking the pop-up button opens its menu as a separate window of the own process.
    ASSERT_TRUE(person.click(number, "popUpButton"));

    const auto open = world.menus().openMenu();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->rows, (std::vector<std::string>{"Left", "Right", "Automatic"}));
    const auto windows = world.windowServer().ownWindows();
    const auto menu = windows->window(open->window);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->state.level, NSPopUpMenuWindowLevel);
    // globalFrame turns the menu window's server state into screen coordinates.
    const auto f = windows->globalFrame(menu->state);
    EXPECT_GE(f.origin.x, 0);
    EXPECT_LE(f.origin.x + f.size.width, 1440) << "moved left, inside the screen";
    EXPECT_LE(f.origin.y + f.size.height, 900) << "moved up, inside the screen";
    // The menu's rows live only in the menu window, not in the form's view tree.
    EXPECT_FALSE(ui::Inspector(window->contentView()->host()).findText("Automatic"))
        << "nothing of the menu in the form";

    // Choosing "Automatic" closes the menu and writes its index, 2, through the binding.
    ASSERT_TRUE(person.chooseMenuItem("Automatic"));
    EXPECT_FALSE(world.menus().openMenu());
    EXPECT_EQ(index->peek(), 2u);
}

// A menu is drawn in the colour scheme of what opened it: a pop-up button's in its view's
// scheme, a menu opened by nothing drawn (a status item's) in the system appearance's.
TEST_F(NSWindowShellTest, AMenuIsDrawnInTheSchemeOfWhatOpenedIt) {
    struct Case {
        const char* name;
        // An absent view scheme means the menu is opened without a view, the way a status item's
        // menu is.
        std::optional<ui::ColorScheme> viewScheme;  // absent: a menu opened without a view
        ui::ColorScheme system;
        bool dark;
    };
    const Case cases[] = {
        {"a pop-up in a light view", ui::ColorScheme::light, ui::ColorScheme::light, false},
        {"a pop-up in a dark view", ui::ColorScheme::dark, ui::ColorScheme::light, true},
        {"a pop-up in a light view under the dark appearance", ui::ColorScheme::light,
         ui::ColorScheme::dark, false},
        {"a status menu under the light appearance", std::nullopt, ui::ColorScheme::light, false},
        {"a status menu under the dark appearance", std::nullopt, ui::ColorScheme::dark, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The system appearance is set for each case and set back to the default after the loop.
        ui::setSystemAppearance({.scheme = c.system});
        auto index = std::make_shared<platform::observation::Observable<std::size_t>>(0);
        auto window = titled(cg::CGRectMake(200, 200, 240, 60));
        // The standalone menu is used only in the cases without a view. Its rows have empty
        // selectors, so they only need to be shown.
        auto standalone = std::make_shared<NSMenu>();
        for (const char* title : {"Left", "Right"}) standalone->addItemWithTitle(title, {}, "");
        if (c.viewScheme) {
            window->setContentView(std::make_shared<NSHostingView>(
                ui::picker(ui::text("Side"), ui::Binding<std::size_t>::observed(index),
                           {"Left", "Right"}, ui::PickerStyle::menu)
                    .padding(8)
                    .colorScheme(*c.viewScheme)));
            window->makeKeyAndOrderFront();
            runtime.runUntilIdle();
            ASSERT_TRUE(
                person.click(static_cast<cg::CGWindowID>(window->windowNumber()), "popUpButton"));
        } else {
            // popUpAt opens the menu at a point, with no view behind it, so only the system scheme
            // can apply.
            standalone->popUpAt({300, 600});
        }
        const auto open = world.menus().openMenu();
        ASSERT_TRUE(open);
        const auto menu = world.windowServer().ownWindows()->window(open->window);
        ASSERT_TRUE(menu);
        // The window server keeps a weak reference to the content, so it is locked and cast to
        // NSWindow to be rendered.
        const auto menuWindow = std::dynamic_pointer_cast<NSWindow>(menu->content.lock());
        ASSERT_TRUE(menuWindow);
        const auto image = menuWindow->renderContent(1, nullptr);
        ASSERT_TRUE(image);
        // The sample is near the top right, above the first row, so it shows the menu background
        // rather than text.
        const auto background = image->pixel(image->width() - 3, 2);  // above the first row
        const auto row = ui::Inspector(menuWindow->contentView()->host()).findText("Left");
        ASSERT_TRUE(row);
        if (c.dark) {
            EXPECT_LT(background.r, 90);
            // A dark menu has a background with red below 90 and text with red above 0.8. A light
            // menu is the other way round.
            EXPECT_GT(row->foreground().red, 0.8) << "light text";
        } else {
            EXPECT_GT(background.r, 200);
            EXPECT_LT(row->foreground().red, 0.2) << "dark text";
        }
        // Escape closes each menu, and the window is ordered out, so the next case starts with
        // nothing open.
        person.press(ui::keycode::escape);
        EXPECT_FALSE(world.menus().openMenu());
        window->orderOut();
    }
    // The default appearance is restored so the setting does not carry into later tests.
    ui::setSystemAppearance({});
}

TEST_F(NSWindowShellTest, BackingStoreAndDeferredFlagsAreReadBack) {
    NSWindow deferred(cg::CGRectMake(0, 0, 10, 10), NSWindowStyleMaskTitled, NSBackingStoreBuffered,
                      true);
    EXPECT_EQ(deferred.backingType(), NSBackingStoreBuffered);
    EXPECT_TRUE(deferred.isDeferred());
    // Unless set otherwise, a window is released when closed.
    EXPECT_TRUE(deferred.isReleasedWhenClosed());
}

// A window that outlives the machine it was shown on never calls that machine again: the next
// machine's server lists it once it is ordered in there, and takes it off when it goes.
TEST(NSWindowMachinesTest, AWindowOutlivingItsMachineIsOrderedInOnTheNextOne) {
    // The window is made before any machine exists and outlives the first one.
    auto window =
        std::make_shared<NSWindow>(cg::CGRectMake(0, 0, 200, 100), NSWindowStyleMaskTitled);
    {
        // The first machine exists only inside this block and is destroyed at the closing brace.
        sim::World first;
        sim::Installation installed{first, sim::InstallTime::deterministic};
        window->orderFront();
        // On the first machine, ordering the window in gives it a number.
        ASSERT_NE(window->windowNumber(), 0);
    }
    sim::World second;
    sim::Installation installed{second, sim::InstallTime::deterministic};
    const auto windows = second.windowServer().ownWindows();

    // Changing the title before ordering in must not reach the destroyed machine. The window's
    // number is 0 until it is ordered in again.
    window->setTitle("Later");
    EXPECT_EQ(window->windowNumber(), 0) << "the first machine's number is gone with it";
    EXPECT_TRUE(windows->windows().empty());

    // Ordering the window in on the second machine gives it a number from that machine's window
    // server.
    window->orderFront();
    const auto own = windows->window(static_cast<cg::CGWindowID>(window->windowNumber()));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->state.visible);
    // The title set while the window was not shown is carried into the new server state.
    EXPECT_EQ(own->state.title, "Later");

    // Dropping the last reference removes the window from the second machine's list.
    window = nullptr;
    EXPECT_TRUE(windows->windows().empty());
}

}  // namespace
}  // namespace platform::appkit
