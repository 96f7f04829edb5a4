/*
 * Tests OverlayAnchor placement and OverlayManager, which shows content in a window placed by an
 * anchor on a screen. The manager chooses whether the window shows from a rule (always, unlocked
 * only, lock screen only) and from the lock state reported by a ScreenLockObserver. After enable
 * it keeps the content, anchor and rule, and it creates or tears down the window as the rule
 * allows. A frame the user dragged to is remembered until disable. A shown window is also moved
 * into the Space of the SkyLightSpaceOperator, which the test checks through the journal.
 * SkyOverlayTest drives the same manager through the skyOverlay view modifier.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSScreen.h"
#include "platform/observation/Observation.h"
#include "platform/ui/ViewHost.h"
#include "tests/vexilo/tracking/LoggedDesktopFixture.h"
#include "vexilo/tracking/OverlayManager.h"
#include "vexilo/tracking/SkyOverlay.h"

namespace {

namespace appkit = platform::appkit;
namespace ui = platform::ui;
using platform::cg::CGRect;
using platform::cg::CGSize;
using vexilo::OverlayAnchor;
using vexilo::OverlayManager;
using vexilo::OverlayVisibility;

// Plain white content of a fixed size. The manager sizes the window to it, as the 0 x 0 case
// shows.
ui::View content(double width, double height) {
    return ui::color(ui::Paint::white()).frame(width, height);
}

TEST(OverlayAnchorTest, PlacesContentOnItsScreen) {
    using H = ui::HorizontalAlignment;
    using V = ui::VerticalAlignment;
    const CGRect screen{{0, 0}, {1440, 900}};
    const CGRect second{{1440, 0}, {1440, 900}};
    struct Case {
        std::string name;
        OverlayAnchor anchor;
        CGRect screen;
        CGRect expected;
    };
    // Origins are at the bottom left. On a 1440 x 900 screen with 200 x 100 content: leading/top
    // with padding 20 gives x = 20, y = 900 - 100 - 20 = 780. Trailing/bottom gives x = 1440 - 200
    // - 20 = 1220, y = 20. Centre gives (1440 - 200) / 2 = 620 and (900 - 100) / 2 = 400 and
    // ignores the padding. Above centre by 100 gives y = 500. Origin is relative to the screen, so
    // it lands at 1440 + 10 = 1450 on the second one.
    const std::vector<Case> cases = {
        {"aligned leading, top, 20",
         OverlayAnchor::aligned(H::leading, V::top, 20),
         screen,
         {{20, 780}, {200, 100}}},
        {"aligned trailing, bottom, 20",
         OverlayAnchor::aligned(H::trailing, V::bottom, 20),
         screen,
         {{1220, 20}, {200, 100}}},
        {"aligned centre: no padding",
         OverlayAnchor::aligned(H::center, V::center, 20),
         screen,
         {{620, 400}, {200, 100}}},
        {"above centre by 100", OverlayAnchor::aboveCenter(100), screen, {{620, 500}, {200, 100}}},
        {"origin on a second screen",
         OverlayAnchor::origin(10, 10),
         second,
         {{1450, 10}, {200, 100}}},
        {"an explicit frame",
         OverlayAnchor::frame({{100, 100}, {300, 50}}),
         screen,
         {{100, 100}, {300, 50}}},
        {"centre", OverlayAnchor::center(), screen, {{620, 400}, {200, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rectangle takes the content size and the frame of the target screen.
        EXPECT_EQ(c.anchor.rectangle({200, 100}, c.screen), c.expected);
    }
}

class OverlayManagerTest : public testsupport::LoggedDesktopFixture {
  protected:
    OverlayManagerTest() {
        // Two screens side by side. The first is the main screen, used when enable is given no
        // screen.
        world.displays().setDisplays({{{0, 0}, {1440, 900}}, {{1440, 0}, {1440, 900}}});
    }
    // The destructor body runs before the members and the base fixture are destroyed, so the
    // manager is reset while the world still exists.
    ~OverlayManagerTest() override { manager->reset(); }

    // Runs a session action, then drains the run loop so the notifications it posts reach the lock
    // observer before the test checks.
    void step(void (sim::Session::*verb)()) {
        (world.session().*verb)();
        runtime.runUntilIdle();
    }
    CGRect frame() const { return manager->overlayWindow()->frame(); }
    // Log lines of the overlay alone.
    std::vector<std::string> overlayLines() {
        std::vector<std::string> out;
        // takeLines empties the capture, so each call sees only lines logged since the previous
        // call, and non-overlay lines are thrown away.
        for (auto& line : takeLines()) {
            if (line.find("Overlay:") != std::string::npos) out.push_back(line);
        }
        return out;
    }

    // spaces is built from loader and the manager from spaces, so the declaration order matters.
    vexilo::PrivateFrameworkBridge loader;
    vexilo::SkyLightSpaceOperator spaces{loader};
    std::shared_ptr<OverlayManager> manager =
        OverlayManager::make(vexilo::ScreenLockObserver::make(), spaces);
};

TEST_F(OverlayManagerTest, ShowsTheWindowAtItsAnchorWithTheOverlaysSettings) {
    const auto screens = appkit::NSScreen::screens();
    ASSERT_EQ(screens->size(), 2u);
    struct Case {
        std::string name;
        ui::View view;
        OverlayAnchor anchor;
        std::optional<appkit::NSScreen> screen;
        CGRect expected;
    };
    const std::vector<Case> cases = {
        {"aligned on the main screen",
         content(200, 100),
         OverlayAnchor::aligned(ui::HorizontalAlignment::leading, ui::VerticalAlignment::top, 20),
         std::nullopt,
         {{20, 780}, {200, 100}}},
        {"origin on the second screen",
         content(200, 100),
         OverlayAnchor::origin(10, 10),
         (*screens)[1],
         {{1450, 10}, {200, 100}}},
        {"a 0 x 0 fitting size makes a 1 x 1 window",
         content(0, 0),
         OverlayAnchor::origin(0, 0),
         std::nullopt,
         {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // enable is called again for each case without a disable, and each call logs "enabled" and
        // "window shown" again.
        manager->enable(c.view, c.anchor, OverlayVisibility::always, c.screen);
        ASSERT_TRUE(manager->overlayWindow());
        const auto window = manager->overlayWindow();
        EXPECT_EQ(window->frame(), c.expected);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->level(), 0x7FFFFFFD);
        EXPECT_EQ(window->collectionBehavior(), 321u);
        EXPECT_EQ(window->styleMask(), appkit::NSWindowStyleMaskFullSizeContentView);
        EXPECT_FALSE(window->isOpaque());
        EXPECT_FALSE(window->hasShadow());
        EXPECT_TRUE(window->canBecomeKeyWindow());
        EXPECT_TRUE(window->canBecomeMainWindow());
        EXPECT_TRUE(window->canBecomeVisibleWithoutLogin());
        ASSERT_TRUE(window->contentView());
        // The content view fills the window from the window's own origin.
        EXPECT_EQ(window->contentView()->frame(), (CGRect{{0, 0}, c.expected.size}));
        // Moved into the private Space (the machine's own windows show on every Space, so the
        // call is what tells).
        const std::string add = "space=" + std::to_string(*spaces.spaceID()) +
                                ", windows=" + std::to_string(window->windowNumber()) + ", mask=7";
        // Looks for the exact move call naming this window and the private Space.
        bool added = false;
        for (const auto& e : world.journal()) {
            added |= e.call == "SLSSpaceAddWindowsAndRemoveFromSpaces" && e.name == add;
        }
        EXPECT_TRUE(added);
        EXPECT_TRUE(manager->isShowing());
    }
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{
                                  "INFO Overlay: enabled (always)", "INFO Overlay: window shown",
                                  "INFO Overlay: enabled (always)", "INFO Overlay: window shown",
                                  "INFO Overlay: enabled (always)", "INFO Overlay: window shown"}));
}

TEST_F(OverlayManagerTest, LockScreenOnlyShowsAnUnmovableWindowWhileLocked) {
    // Under this rule an enabled overlay has no window while the session is unlocked.
    manager->enable(content(200, 100), OverlayAnchor::center(), OverlayVisibility::lockScreenOnly);
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_FALSE(manager->isShowing());
    EXPECT_FALSE(manager->overlayWindow());
    EXPECT_EQ(overlayLines(), std::vector<std::string>{"INFO Overlay: enabled (lockScreenOnly)"});

    // Locking creates the window centred at (620, 400). It cannot be moved, not even by the owner
    // dragging it.
    step(&sim::Session::lock);
    ASSERT_TRUE(manager->overlayWindow());
    const auto window = manager->overlayWindow();
    EXPECT_FALSE(window->isMovable());
    EXPECT_FALSE(window->isMovableByWindowBackground());
    EXPECT_FALSE(world.windowServer().dragOwnWindow(
        static_cast<platform::cg::CGWindowID>(window->windowNumber()), {50, 50}));
    EXPECT_EQ(window->frame(), (CGRect{{620, 400}, {200, 100}}));

    // The screensaver stopping and another process's forged unlock both leave it shown.
    step(&sim::Session::startScreensaver);
    step(&sim::Session::stopScreensaver);
    world.session().postDistributedNotification(vexilo::ScreenLockObserver::kScreenIsUnlocked);
    runtime.runUntilIdle();
    // The very same window object remains, so none of these events recreated it.
    EXPECT_EQ(manager->overlayWindow(), window);

    // The real unlock hides the window and drops its content view. The manager still keeps the
    // frame the window last had.
    step(&sim::Session::unlock);
    EXPECT_FALSE(manager->overlayWindow());
    EXPECT_FALSE(manager->isShowing());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->contentView());
    EXPECT_EQ(manager->lastWindowFrame(), (CGRect{{620, 400}, {200, 100}}));
}

TEST_F(OverlayManagerTest, AlwaysStaysThroughLockAndUnlock) {
    manager->enable(content(200, 100));
    // The always rule creates the window at enable, and the same object survives a lock and an
    // unlock.
    const auto window = manager->overlayWindow();
    ASSERT_TRUE(window);
    step(&sim::Session::lock);
    EXPECT_EQ(manager->overlayWindow(), window);
    step(&sim::Session::unlock);
    EXPECT_EQ(manager->overlayWindow(), window);
    EXPECT_TRUE(window->isMovable());
}

TEST_F(OverlayManagerTest, AWindowTheUserMovedShowsAgainWhereItWasUntilDisabled) {
    for (OverlayVisibility visibility :
         {OverlayVisibility::unlockedOnly, OverlayVisibility::always}) {
        SCOPED_TRACE(std::string(vexilo::toString(visibility)));
        manager->enable(content(200, 100), OverlayAnchor::center(), visibility);
        const auto number =
            static_cast<platform::cg::CGWindowID>(manager->overlayWindow()->windowNumber());
        // 30 right and 40 down on the screen.
        EXPECT_TRUE(world.windowServer().dragOwnWindow(number, {30, 40}));
        // The centre frame (620, 400) dragged 30 right and 40 down: y grows upward, so y = 400 -
        // 40 = 360, and x = 620 + 30 = 650.
        const CGRect moved{{650, 360}, {200, 100}};
        EXPECT_EQ(frame(), moved);
        // Hidden by a lock (unlocked only) or by disabling the rule for a moment (always).
        if (visibility == OverlayVisibility::unlockedOnly) {
            step(&sim::Session::lock);
            EXPECT_FALSE(manager->overlayWindow());
            step(&sim::Session::unlock);
        } else {
            step(&sim::Session::lock);
            step(&sim::Session::unlock);
        }
        ASSERT_TRUE(manager->overlayWindow());
        // The window comes back at the dragged frame, not at the anchor, because the manager
        // remembered it.
        EXPECT_EQ(frame(), moved);
        manager->disable();
        // disable forgets the remembered frame, so the next enable places the window by its anchor
        // again.
        EXPECT_FALSE(manager->lastWindowFrame());
        manager->enable(content(200, 100), OverlayAnchor::center(), visibility);
        EXPECT_EQ(frame(), (CGRect{{620, 400}, {200, 100}}));
        manager->disable();
    }
}

TEST_F(OverlayManagerTest, UnlockedOnlyNeverShowsOverTheLockScreen) {
    manager->enable(content(200, 100), OverlayAnchor::center(), OverlayVisibility::unlockedOnly);
    ASSERT_TRUE(manager->overlayWindow());
    // A window under this rule may not show before login.
    EXPECT_FALSE(manager->overlayWindow()->canBecomeVisibleWithoutLogin());
    step(&sim::Session::lock);
    step(&sim::Session::startScreensaver);
    // The screensaver stops while the session is still locked: still hidden.
    step(&sim::Session::stopScreensaver);
    EXPECT_FALSE(manager->overlayWindow());
    step(&sim::Session::unlock);
    EXPECT_TRUE(manager->overlayWindow());
}

TEST_F(OverlayManagerTest, NoScreenOrNoContentLeavesItHiddenWithoutALogLine) {
    // With no displays, enable has no screen to use: it logs only "enabled", creates no window and
    // pins no screen.
    world.displays().setDisplays({});
    manager->enable(content(200, 100));
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_FALSE(manager->overlayWindow());
    EXPECT_FALSE(manager->pinnedScreen());
    EXPECT_EQ(overlayLines(), std::vector<std::string>{"INFO Overlay: enabled (always)"});
    manager->disable();
    // Throws away the "disabled" line, so the check below covers only what follows.
    takeLines();
    world.displays().setDisplays({{{0, 0}, {1440, 900}}});
    // A screen appearing after disable, and a lock, create no window and log nothing, since the
    // manager is no longer enabled.
    manager->updateOverlayVisibility();
    step(&sim::Session::lock);
    EXPECT_FALSE(manager->overlayWindow());
    EXPECT_TRUE(overlayLines().empty());
}

TEST_F(OverlayManagerTest, DisablingKeepsTheAnchorAndTheRuleAndAnnouncesItsChanges) {
    manager->enable(content(200, 100), OverlayAnchor::aboveCenter(100),
                    OverlayVisibility::lockScreenOnly);
    bool changed = false;
    // The tracking records the read of isShowing; the lock changes that value and fires the change
    // callback.
    auto tracking = platform::observation::ObservationTracking::track(
        [&] { (void)manager->isShowing(); }, [&] { changed = true; });
    step(&sim::Session::lock);
    EXPECT_TRUE(changed);
    // disable clears the content but keeps the rule and the anchor, and it still holds a
    // cancellable.
    manager->disable();
    EXPECT_EQ(overlayLines().back(), "INFO Overlay: disabled");
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->pinnedContent());
    EXPECT_EQ(manager->visibility(), OverlayVisibility::lockScreenOnly);
    EXPECT_TRUE(
        std::holds_alternative<OverlayAnchor::AboveCenter>(manager->pinnedAnchor().value()));
    EXPECT_TRUE(manager->hasCancellable());
}

// A host of a view with the overlay modifier, bound to `enabled`.
class SkyOverlayTest : public OverlayManagerTest {
  protected:
    ui::View modified() {
        // The binding reads and writes the fixture's `enabled`, so tests flip the field and
        // rebuild the host.
        vexilo::Binding<bool> binding([this] { return enabled; }, [this](bool v) { enabled = v; });
        // The content closure builds the 200 x 100 view the manager shows.
        return vexilo::skyOverlay(ui::verbatim("Panel"), binding, [] { return content(200, 100); },
                                  {.anchor = OverlayAnchor::center(),
                                   .visibility = OverlayVisibility::always,
                                   .manager = manager});
    }

    bool enabled = true;
};

TEST_F(SkyOverlayTest, FollowsItsBindingAndItsView) {
    ui::ViewHost host(modified());
    host.setFrame({{0, 0}, {300, 200}});
    host.rebuildIfNeeded();
    // An initial true enables on the value and again on appearing.
    EXPECT_TRUE(manager->overlayWindow());
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{
                                  "INFO Overlay: enabled (always)", "INFO Overlay: window shown",
                                  "INFO Overlay: enabled (always)", "INFO Overlay: window shown"}));
    // Rebuilding with the binding false disables the manager and logs once.
    enabled = false;
    host.rebuild();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_EQ(overlayLines(), std::vector<std::string>{"INFO Overlay: disabled"});
    enabled = true;
    host.rebuild();
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_EQ(overlayLines().front(), "INFO Overlay: enabled (always)");
    // Removing the view disables, whatever the binding.
    host.setRoot(ui::View());
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->overlayWindow());
    EXPECT_EQ(overlayLines(), std::vector<std::string>{"INFO Overlay: disabled"});
    EXPECT_TRUE(enabled);
}

}  // namespace
