// The large preview: a person resting the pointer on a card of the shown panel, the wait of the
// settings' delay, the capture, the large panel over the window's frame with its fades, the
// recapture once a second, and what a slow capture or a hide does to all of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSScreen.h"
#include "platform/runtime/Executor.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Paint.h"
#include "sim/capture/Capture.h"
#include "sim/input/Input.h"
#include "sim/input/Person.h"
#include "tests/app/panel/ControllerFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace ui = platform::ui;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vistrel::PreviewPanelController;
using vistrel::WindowInfo;

// Stands for an unbounded input in the frame and delay cases below, where an infinite size, origin
// or delay is given to the controller.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The three Notes windows are opened through the fixture's `open`, so the library's records list
// them; `person` moves the pointer and rests in the runtime's simulated time.
class LargePreviewTest : public testsupport::ControllerFixture {
  protected:
    // The base fixture's member initializer has already made the controller; this flips the shared
    // settings object, and the test that turns it off again shows that it is read when a card is
    // hovered.
    LargePreviewTest() { settings.setShowFullSizePreview(true); }

    // Shows the panel with the cards of `windows` (records as the window lists give them, or of
    // the test's own making).
    void showCards(const std::vector<WindowInfo>& windows) {
        // Notes is not frontmost here, because the base fixture activated Mail; no card window is
        // chosen, and the fixture's `tile` is the anchor.
        controller->show(application(notes), windows, std::nullopt, tile);
        // Delays measured by the tests start after this point, so the panel's fade-in does not
        // count towards the hover delay.
        runtime.advance(200ms);  // faded in, the cards' first answers in
    }
    // Reads `a` and `b` as a refresh would, so the cards carry the same records the controller
    // would build itself.
    void showCards() { showCards(windowsOf(notes, {a, b})); }
    // `person.rest` finds a view by its tag inside the window with this number, which is the
    // preview panel.
    CGWindowID panelNumber() const {
        return static_cast<CGWindowID>(controller->panel()->windowNumber());
    }
    // The person rests on the card of `window` for `d`.
    void restOn(CGWindowID window, rt::Duration d) {
        // ASSERT inside a void helper returns only from `restOn`; the calling test goes on unless
        // it checks for a fatal failure.
        ASSERT_TRUE(person.rest(panelNumber(), "card." + std::to_string(window), d));
    }
    // The person moves off the panel, onto the menu bar, and rests there for `d`.
    void leave(rt::Duration d = 0ms) { person.rest(cg::CGPoint{2, 2}, d); }

    // A reference to the controller's own pointer: it stays null until the first presentation.
    const std::shared_ptr<appkit::NSPanel>& large() const { return controller->largePanel(); }
    // Both conditions are needed: after the fade-out the panel object can still exist while it is
    // ordered out.
    bool largeVisible() const { return large() && large()->isVisible(); }
    // Reads the window whose large preview is on screen, not the hovered card; after a leave these
    // two differ.
    std::optional<CGWindowID> shownWindow() const {
        const auto& w = controller->largePreviewWindow();
        return w ? std::optional<CGWindowID>(w->id()) : std::nullopt;
    }
    // The large panel's frame for a window frame (global, top-left) on a first screen of
    // height h.
    static cg::CGRect expectedFrame(cg::CGRect f, double h) {
        // Flips y from a top-left origin to a bottom-left one. For window `a`, (100, 120, 400,
        // 300) on a screen of height 900: y = 900 - 120 - 300 = 480.
        return {{f.origin.x, h - f.origin.y - f.size.height}, f.size};
    }
    static double firstScreenHeight() {
        // The first entry of the screen list decides the conversion;
        // `TheFrameConvertsWithTheFirstScreensHeight` changes that height.
        return appkit::NSScreen::screens()->front().frame().size.height;
    }
    // The pixel size and the point size are the same, so each pixel is one point at this scale.
    static appkit::NSImageRef someImage(double w = 400, double h = 300) {
        return std::make_shared<const appkit::NSImage>(
            testsupport::framedImage(static_cast<std::size_t>(w), static_cast<std::size_t>(h)),
            cg::CGSize{w, h});
    }
    // Gives null when no large panel exists, so tests can compare content objects across
    // recaptures without first checking for the panel.
    std::shared_ptr<appkit::NSHostingController> largeContent() const {
        return large() ? large()->contentViewController() : nullptr;
    }

    // Window `a` is 400 x 300 points; the view tests' `area` relies on this size.
    CGWindowID a = open(notes, cg::CGRectMake(100, 120, 400, 300), "A");
    CGWindowID b = open(notes, cg::CGRectMake(600, 140, 300, 200), "B");
    // Large enough that a tile-sized capture of it in the strip is too small for it.
    CGWindowID big = open(notes, cg::CGRectMake(60, 80, 1200, 800), "Big");
    // Built after the windows, so it acts on a world that already has them.
    sim::Person person{world, runtime};
};

// 499 ms is 1 ms short of the 0.5 s delay, and the bounded `runUntil` below requires the panel to
// appear within the next 2 ms.
TEST_F(LargePreviewTest, RestingOnACardLaysTheLargePanelAsConfiguredExactlyOverTheWindow) {
    showCards();
    restOn(a, 499ms);
    EXPECT_EQ(large(), nullptr) << "the delay of 0.5 s has not passed";
    EXPECT_EQ(controller->hoveredCardWindow()->id(), a);
    // Fails if the panel is late by more than 2 ms, which pins the presentation to the delay.
    ASSERT_TRUE(runtime.runUntil([&] { return large() != nullptr; }, 2ms));
    const auto& panel = *large();
    // These are the values the controller sets when it builds the large panel; the test pins them
    // as they are.
    EXPECT_EQ(panel.styleMask(), 128u);
    EXPECT_EQ(panel.level(), 3);
    EXPECT_EQ(panel.collectionBehavior(), 73u);
    EXPECT_FALSE(panel.hasShadow());
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_FALSE(panel.isOpaque());
    EXPECT_EQ(panel.backgroundColor().alpha, 0);
    EXPECT_EQ(panel.backingType(), appkit::NSBackingStoreBuffered);
    EXPECT_TRUE(panel.isDeferred());
    EXPECT_TRUE(panel.isVisible());
    // The panel is ordered in at once but still transparent; the fade runs on later runtime ticks.
    EXPECT_EQ(panel.alphaValue(), 0) << "the fade-in starts from 0";
    const cg::CGRect frame = world.window(a)->frame;
    // The panel covers the window exactly: same size, with y flipped by the first screen's height.
    EXPECT_EQ(panel.frame(), expectedFrame(frame, firstScreenHeight()));
    ASSERT_NE(largeContent(), nullptr);
    // The hosting controller does not size the panel; the content view's frame is checked on the
    // next line instead.
    EXPECT_EQ(largeContent()->sizingOptions(), appkit::NSHostingSizingOptionsNone);
    EXPECT_EQ(panel.contentView()->frame(), (cg::CGRect{{0, 0}, frame.size}));
    EXPECT_TRUE(panel.contentView()->wantsLayer());
    EXPECT_EQ(panel.contentView()->layerBackgroundColor().alpha, 0);
    EXPECT_EQ(shownWindow(), a);
    EXPECT_TRUE(controller->hasLargeRecapture());
    // 90 ms into the fade the alpha is above 0.5, so the curve is not linear; after 180 ms it must
    // be exactly 1.
    runtime.advance(90ms);
    EXPECT_GT(panel.alphaValue(), 0.5) << "ease-out: more than half way at half time";
    runtime.advance(90ms);
    EXPECT_EQ(panel.alphaValue(), 1);
    // A lower level keeps the card panel above the large panel, which is why the hover on the card
    // survives.
    EXPECT_LT(panel.level(), controller->panel()->level()) << "the preview panel stays above";
    // The pointer still reaches the card under both panels.
    EXPECT_EQ(controller->hoveredCardWindow()->id(), a);
}

// Closing through the card's own button removes the window from the world at once; the controller
// only learns of it at its refresh.
TEST_F(LargePreviewTest, AWindowClosedUnderThePointerTakesItsLargePreviewAwayWithItsCard) {
    showCards();
    restOn(a, 700ms);
    ASSERT_EQ(shownWindow(), a);
    ASSERT_TRUE(person.click(panelNumber(), "controlButton.close"));
    ASSERT_FALSE(world.window(a));
    // Two seconds leave room for the action's refresh, after which the card of `a` is gone.
    runtime.advance(2s);  // the action's refresh: the card of `a` goes
    EXPECT_FALSE(controller->hoveredCardWindow() && controller->hoveredCardWindow()->id() == a);
    EXPECT_FALSE(shownWindow());
    EXPECT_FALSE(largeVisible()) << "no image over where the window was";
    EXPECT_FALSE(controller->hasLargeRecapture());
}

// `ignoresMouseEvents` is why the press passes through. Mail is frontmost at the start because the
// base fixture activated it.
TEST_F(LargePreviewTest, AClickOnTheLargePreviewGoesThroughToTheWindowUnderIt) {
    showCards();
    restOn(a, 800ms);
    ASSERT_TRUE(largeVisible());
    ASSERT_EQ(world.frontmost(), mail);
    // A point of window a, under the large panel but away from the preview panel.
    const cg::CGRect f = world.window(a)->frame;
    // For `a` at (100, 120, 400, 300) this is (490, 130), near the window's top right, which the
    // large panel covers.
    const cg::CGPoint inside{f.origin.x + f.size.width - 10, f.origin.y + 10};
    // Guarantees the click is not on the card panel, so only the large panel lies over the window
    // there.
    ASSERT_FALSE(controller->containsScreenPoint(inside.x, inside.y));
    world.input().movePointer(inside);
    world.input().mouseDown();
    world.input().mouseUp();
    runtime.runUntilIdle();
    // Notes becoming frontmost is the sign that the press reached `a`.
    EXPECT_EQ(world.frontmost(), notes) << "the press reached the window and activated Notes";
}

// Only the first display's height matters; the second display's size and offset must not change
// the frame.
TEST_F(LargePreviewTest, TheFrameConvertsWithTheFirstScreensHeight) {
    struct Case {
        std::string name;
        std::vector<cg::CGRect> displays;
    };
    const std::vector<Case> cases = {
        {"one screen", {cg::CGRectMake(0, 0, 1440, 900)}},
        {"a taller second screen",
         {cg::CGRectMake(0, 0, 1440, 900), cg::CGRectMake(1440, -300, 1920, 1400)}},
        {"a shorter first screen",
         {cg::CGRectMake(0, 0, 1280, 720), cg::CGRectMake(1280, 0, 2560, 1440)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the displays between cases changes the height that the next presentation
        // reads.
        world.displays().setDisplays(c.displays);
        // Presents directly, with no hover or delay, so only the frame conversion is tested.
        controller->presentLargePreview(someImage(), info(a));
        ASSERT_NE(large(), nullptr);
        // In the third case the height is 720: y = 720 - 120 - 300 = 300.
        EXPECT_EQ(large()->frame(),
                  expectedFrame(world.window(a)->frame, c.displays.front().size.height));
    }
}

// With the setting off the hover is still tracked through card changes and the leave, but no wait
// is started and no panel is built.
TEST_F(LargePreviewTest, WithTheSettingOffHoverIsOnlyRememberedAndNoLargePanelIsMade) {
    settings.setShowFullSizePreview(false);
    showCards();
    restOn(a, 3s);
    EXPECT_EQ(controller->hoveredCardWindow()->id(), a);
    restOn(b, 3s);
    EXPECT_EQ(controller->hoveredCardWindow()->id(), b);
    leave(3s);
    EXPECT_FALSE(controller->hoveredCardWindow());
    EXPECT_EQ(large(), nullptr);
    EXPECT_FALSE(controller->hasLargePreviewWait());
}

// 400 ms is below the 0.5 s delay: the wait exists but has not fired; leaving cancels it and
// nothing is ever presented.
TEST_F(LargePreviewTest, LeavingBeforeTheDelayCancelsTheWait) {
    showCards();
    restOn(a, 400ms);
    EXPECT_TRUE(controller->hasLargePreviewWait());
    leave(3s);
    EXPECT_FALSE(controller->hasLargePreviewWait());
    EXPECT_EQ(large(), nullptr);
    EXPECT_EQ(controller->largePresentations(), 0u);
}

// The fade-out takes 0.1 s, and B's delay counts from arriving on B: 50 + 60 + 380 = 490 ms with
// nothing shown, then 510 ms and B is shown.
TEST_F(LargePreviewTest, MovingFromOneCardToAnotherFadesTheFirstOutAndShowsTheSecondAfterItsDelay) {
    showCards();
    restOn(a, 800ms);
    ASSERT_EQ(shownWindow(), a);
    ASSERT_EQ(large()->alphaValue(), 1);
    restOn(b, 50ms);
    EXPECT_FALSE(shownWindow()) << "leaving A took its preview away";
    EXPECT_LT(large()->alphaValue(), 1);
    EXPECT_TRUE(largeVisible()) << "fading out";
    runtime.advance(60ms);
    EXPECT_FALSE(largeVisible()) << "gone 0.1 s after the leave";
    // The large panel is absent at 490 ms, which shows the timer was not started at A's leave or
    // carried over from A.
    runtime.advance(380ms);  // 490 ms on B
    EXPECT_FALSE(largeVisible());
    runtime.advance(20ms);
    EXPECT_EQ(shownWindow(), b);
    EXPECT_TRUE(largeVisible());
    EXPECT_EQ(large()->frame(), expectedFrame(world.window(b)->frame, firstScreenHeight()));
    runtime.advance(200ms);
    EXPECT_EQ(large()->alphaValue(), 1);
}

// Stage Manager puts Notes in the strip, and the error answer makes the framework refuse
// single-window captures.
TEST_F(LargePreviewTest, AWindowOnAnotherSpaceIsShownFromItsThumbnailAndRecapturedFullSize) {
    // In the strip, the window server's capture is tile-sized; the screen-capture framework
    // refuses, so the thumbnail falls back to it and comes back small. The thumbnail is shown
    // as it is; the full-size preview finds it too small, with nothing cached, and is skipped.
    setStageManager(true);
    world.capture().setSingleWindowAnswer(sim::SingleWindowCaptureAnswer::error);
    showCards({info(big, {.isOnAnotherSpace = true})});
    auto frameworkCaptures = [&] {
        int n = 0;
        // Adds the boolean as 0 or 1 for each journal entry that captured `big` through the
        // framework.
        for (const auto& e : world.journal()) n += e.call == "captureImage" && e.window == big;
        return n;
    };
    restOn(big, 600ms);
    EXPECT_EQ(shownWindow(), big);
    // The tile-sized thumbnail is presented once, as the card's image.
    EXPECT_EQ(controller->largePresentations(), 1u);
    const int before = frameworkCaptures();
    // Six seconds of recaptures: each one goes to the framework and comes back unusable, so
    // nothing new is presented.
    runtime.advance(6s);
    EXPECT_EQ(controller->largePresentations(), 1u) << "the recaptures are skipped";
    EXPECT_EQ(shownWindow(), big);
    const int withPreview = frameworkCaptures() - before;
    // The same time with the card alone: the recapture went to the framework once a second.
    leave();
    const int left = frameworkCaptures();
    runtime.advance(6s);
    // At least five more captures with the preview than without is the one-a-second recapture over
    // six seconds, with slack for phase.
    EXPECT_GE(withPreview - (frameworkCaptures() - left), 5);
}

// `storeFrame` gives `big` a cached full-size frame; it is presented first, and the tile-sized
// recaptures in the strip do not replace it.
TEST_F(LargePreviewTest, ACachedFrameIsShownFirstAndSkippedByTheRecapture) {
    setStageManager(true);  // Notes waits in the strip: its captures are tile-sized
    storeFrame(notes, big, {1200, 800});
    showCards(windowsOf(notes, {big}));
    restOn(big, 600ms);
    ASSERT_EQ(shownWindow(), big);
    EXPECT_EQ(controller->largePresentations(), 1u);
    const auto content = largeContent();
    runtime.advance(5s);
    EXPECT_EQ(controller->largePresentations(), 1u);
    // Same content object: no recapture has been presented over the cached frame.
    EXPECT_EQ(largeContent(), content);
    EXPECT_TRUE(controller->hasLargeRecapture()) << "it goes on trying";
    EXPECT_EQ(large()->alphaValue(), 1);
}

// Each case is spoiled twice: before the first capture, where nothing may appear, and after a good
// preview, which must stay.
TEST_F(LargePreviewTest, ACaptureWithoutAUsableImageLeavesAnEarlierPreviewAsItIs) {
    struct Case {
        std::string name;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"too small: in the strip with nothing cached",
         [this] {
             // Stage Manager on and the cache emptied make the capture too small with no fallback
             // frame.
             setStageManager(true);
             frameCache().evictWindow(big);
         }},
        {"unavailable: the capture fails", [this] { world.capture().fail(big); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in the same state: strip off, capture working, a new controller.
        world.stageManager().setEnabled(false);
        world.capture().clearFailure(big);
        runtime.advance(2100ms);
        // A fresh controller, so no wait, chain or panel from the previous case carries over.
        controller = makeController();
        // First capture: nothing to show, so nothing is shown.
        c.spoil();
        showCards(windowsOf(notes, {big}));
        // Three seconds cover the delay and later recaptures, and still no panel is made from an
        // unusable image.
        restOn(big, 3s);
        EXPECT_EQ(large(), nullptr);
        leave();
        // An earlier preview: shown, then every recapture comes back without an image.
        world.stageManager().setEnabled(false);
        world.capture().clearFailure(big);
        runtime.advance(2100ms);
        restOn(big, 600ms);
        ASSERT_EQ(shownWindow(), big);
        c.spoil();
        // Lets a capture that was already running before the spoil finish, so the content read
        // next is the last good one.
        runtime.advance(1100ms);  // the last fresh capture, if one was on its way
        const auto content = largeContent();
        const auto presentations = controller->largePresentations();
        runtime.advance(4s);
        // Four seconds of failed recaptures change nothing: the count, the content, the window and
        // the opacity all stay.
        EXPECT_EQ(controller->largePresentations(), presentations);
        EXPECT_EQ(largeContent(), content);
        EXPECT_EQ(shownWindow(), big);
        EXPECT_EQ(large()->alphaValue(), 1);
        // The 1 s rest off the panel ends the fade-out before the next case.
        leave(1s);
    }
}

// Each case is handed straight to `presentLargePreview`; none may build a panel, record a window
// or start a recapture chain.
TEST_F(LargePreviewTest, AWindowWithoutAreaOrASystemWithoutScreensShowsNothing) {
    struct Case {
        std::string name;
        cg::CGRect frame;
        bool noScreen = false;
    };
    // A quiet NaN, so the width and delay cases feed the controller a value that is not a number.
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"no width", cg::CGRectMake(100, 120, 0, 300)},
        {"negative height", cg::CGRectMake(100, 120, 400, -1)},
        {"NaN width", cg::CGRectMake(100, 120, nan, 300)},
        {"infinite height", cg::CGRectMake(100, 120, 400, kInf)},
        {"an origin that is not finite", cg::CGRectMake(-kInf, 120, 400, 300)},
        {"no screen", cg::CGRectMake(100, 120, 400, 300), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The displays are emptied only in the last case, so the earlier cases fail on the frame
        // alone.
        if (c.noScreen) world.displays().setDisplays({});
        // `info(a, ...)` replaces the window's frame with the case's frame.
        controller->presentLargePreview(someImage(), info(a, {.frame = c.frame}));
        EXPECT_EQ(large(), nullptr);
        EXPECT_FALSE(controller->largePreviewWindow());
        EXPECT_FALSE(controller->hasLargeRecapture());
    }
}

// The first recapture lands about a second after the presentation; the panel is at full opacity,
// so it swaps the content without a fade.
TEST_F(LargePreviewTest, APresentationOverAPanelShownAboveHalfOpacitySwapsInPlace) {
    showCards();
    restOn(a, 800ms);
    ASSERT_EQ(large()->alphaValue(), 1);
    // The recapture a second after the presentation: a fresh image, presented without a fade.
    const auto content = largeContent();
    const auto presentations = controller->largePresentations();
    ASSERT_TRUE(
        runtime.runUntil([&] { return controller->largePresentations() > presentations; }, 1100ms));
    // A different content object shows that the new image was actually presented.
    EXPECT_NE(largeContent(), content);
    EXPECT_EQ(large()->alphaValue(), 1) << "no fade";
    EXPECT_TRUE(largeVisible());
}

TEST_F(LargePreviewTest, APresentationDuringTheFadeOutKeepsTheLargePanel) {
    // Above half opacity the alpha is set to 1; at or below it the panel fades in from 0, which
    // ends the fade-out at once: its completion must not order the new preview out.
    struct Case {
        // Each case builds its own controller and ends with a hide, so the cases do not share
        // state.
        std::string name;
        rt::Duration intoFade;
        bool fadesIn;
    };
    const std::vector<Case> cases = {
        {"early in the fade, above 0.5", 20ms, false},
        {"late in the fade, at or below 0.5", 85ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller = makeController();
        showCards();
        restOn(a, 800ms);
        ASSERT_EQ(large()->alphaValue(), 1);
        // The fade-out lasts 0.1 s; with ease-out, 20 ms in is still above 0.5 and 85 ms in is at
        // or below it.
        leave(c.intoFade);
        ASSERT_TRUE(largeVisible());
        EXPECT_EQ(large()->alphaValue() <= 0.5, c.fadesIn);
        // Presents over the panel that is fading out, as a recapture or a new hover would.
        controller->presentLargePreview(someImage(), info(a));
        runtime.runUntilIdle();
        EXPECT_TRUE(largeVisible());
        // Zero means a new fade-in from transparent; one means the content was swapped at full
        // opacity.
        EXPECT_EQ(large()->alphaValue(), c.fadesIn ? 0 : 1);
        runtime.advance(500ms);
        // Still visible after 500 ms: the old fade-out's completion did not order the new preview
        // out.
        EXPECT_TRUE(largeVisible());
        EXPECT_EQ(large()->alphaValue(), 1);
        EXPECT_EQ(shownWindow(), a);
        controller->hide();
        runtime.advance(1s);
    }
}

// The hide clears the chain, the shown window and the hovered card at once; only the fade-out is
// left to finish.
TEST_F(LargePreviewTest, HidingThePanelStopsTheRecaptureAndTakesTheLargePanelAwayWithin100ms) {
    showCards();
    restOn(a, 800ms);
    ASSERT_TRUE(largeVisible());
    controller->hide();
    EXPECT_FALSE(controller->hasLargeRecapture());
    EXPECT_FALSE(shownWindow());
    EXPECT_FALSE(controller->hoveredCardWindow());
    // 101 ms is just past the 0.1 s fade-out.
    runtime.advance(101ms);
    EXPECT_FALSE(largeVisible());
    const auto presentations = controller->largePresentations();
    // Five seconds without a presentation show the recapture chain is gone, not just paused.
    runtime.advance(5s);
    EXPECT_EQ(controller->largePresentations(), presentations);
    EXPECT_FALSE(largeVisible());
}

// Without animations the panel appears at full opacity right at the delay and is ordered out at
// once on a zero-length leave.
TEST_F(LargePreviewTest, WithAnimationsOffTheLargePanelShowsAndGoesAtOnce) {
    settings.setAnimationEnabled(false);
    showCards();
    restOn(a, 501ms);
    ASSERT_TRUE(largeVisible());
    EXPECT_EQ(large()->alphaValue(), 1);
    leave();
    EXPECT_FALSE(largeVisible());
}

// In each case A's capture is held until after the hover changed, and its late answer must not be
// presented.
TEST_F(LargePreviewTest, ACaptureThatComesBackAfterTheLeaveTheHideOrTheMoveIsDropped) {
    struct Case {
        std::string name;
        std::function<void()> meanwhile;
        std::optional<CGWindowID> shown;  // after the captures came back
    };
    const std::vector<Case> cases = {
        {"the pointer left the card", [this] { leave(100ms); }, std::nullopt},
        {"the panel was hidden", [this] { controller->hide(); }, std::nullopt},
        {"the pointer moved to another card", [this] { restOn(b, 600ms); }, b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller = makeController();
        showCards();
        // Work queued on the global executor waits until `release`, so A's capture cannot come
        // back during the rest.
        runtime.hold(rt::globalExecutor());  // the capture is stuck on its lane
        restOn(a, 600ms);
        EXPECT_EQ(large(), nullptr) << "the capture has not come back";
        c.meanwhile();
        runtime.release(rt::globalExecutor());
        runtime.runUntilIdle();
        // One presentation only in the third case, and that one is B's, after its own 600 ms; A's
        // answer adds none.
        EXPECT_EQ(controller->largePresentations(), c.shown ? 1u : 0u)
            << "A's answer is never presented";
        runtime.advance(3s);
        EXPECT_EQ(shownWindow(), c.shown);
        // A recapture chain exists exactly when a window is still shown.
        EXPECT_EQ(controller->hasLargeRecapture(), c.shown.has_value());
        controller->hide();
        runtime.advance(1s);
    }
}

// NaN, negative and zero delays present at once; the two huge delays never fire, and the wait is
// left to the leave to cancel.
TEST_F(LargePreviewTest, TheDelayOfTheSettingsIsWaitedOutAsWholeNanosecondsOrUntilCancelled) {
    struct Case {
        std::string name;
        double delay;
        std::optional<rt::Duration> shownAfter;  // none: never
    };
    const std::vector<Case> cases = {
        {"NaN: no wait", std::nan(""), 0ms},
        {"negative: no wait", -1, 0ms},
        {"zero: no wait", 0, 0ms},
        {"half a second", 0.5, 500ms},
        {"1e30 s: until cancelled", 1e30, std::nullopt},
        {"+inf: until cancelled", kInf, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller = makeController();
        settings.setFullSizeDelay(c.delay);
        showCards();
        if (c.shownAfter) {
            // For a positive delay the panel must be absent 1 ms before it, and present after 2 ms
            // more.
            if (*c.shownAfter > 0ms) {
                restOn(a, *c.shownAfter - 1ms);
                EXPECT_EQ(large(), nullptr);
            }
            restOn(a, 2ms);
            EXPECT_EQ(shownWindow(), a);
        } else {
            // Two simulated minutes with the wait still pending show that the huge delays are not
            // cut to something short.
            restOn(a, 2min);
            EXPECT_EQ(large(), nullptr);
            EXPECT_TRUE(controller->hasLargePreviewWait());
        }
        leave(1s);
        // The leave cancels the wait in every case, including the ones that never fired.
        EXPECT_FALSE(controller->hasLargePreviewWait());
        controller->hide();
        runtime.advance(1s);
    }
}

// The conversion truncates toward zero, so 1.9 ns gives 1 ns and the smallest denormal gives 0.
// 1e9 s is 1e18 ns, the largest accepted; anything above gives no duration, which means waiting
// until cancelled.
TEST_F(LargePreviewTest, TheDelayConversionTruncatesToNanosecondsAndNeverOverflows) {
    struct Case {
        std::string name;
        double seconds;
        std::optional<rt::Duration> wait;
    };
    const std::vector<Case> cases = {
        {"a fraction of a nanosecond is cut", 0.0000000019, rt::Duration(1)},
        {"0.1 s", 0.1, rt::Duration(100'000'000)},
        {"the least positive number", std::numeric_limits<double>::denorm_min(), rt::Duration(0)},
        {"1e9 s, the longest", 1e9, rt::Duration(1'000'000'000'000'000'000)},
        {"just above 1e9 s", 1e9 + 1, std::nullopt},
        {"the largest number", std::numeric_limits<double>::max(), std::nullopt},
        {"-inf", -kInf, rt::Duration(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewPanelController::largePreviewDelay(c.seconds), c.wait);
    }
}

// Sixty seconds at one capture a second, allowing for where the first tick falls.
TEST_F(LargePreviewTest, AMinuteOfLargePreviewMakesOneCaptureASecond) {
    showCards();
    restOn(a, 600ms);
    ASSERT_EQ(controller->largePresentations(), 1u);
    runtime.advance(60s);
    // Each capture is fresh here, so each one is presented.
    const auto recaptures = static_cast<long>(controller->largePresentations()) - 1;
    EXPECT_GE(recaptures, 59);
    EXPECT_LE(recaptures, 61);
}

// If each direct presentation started its own chain, ten seconds would bring about a hundred
// recaptures; nine to eleven means only one chain is running.
TEST_F(LargePreviewTest, TenPresentationsInARowLeaveOneRecaptureChain) {
    showCards();
    restOn(a, 600ms);
    for (int i = 0; i < 10; ++i) controller->presentLargePreview(someImage(), info(a));
    const auto start = controller->largePresentations();
    runtime.advance(10s);
    const auto recaptures = static_cast<long>(controller->largePresentations() - start);
    EXPECT_GE(recaptures, 9);
    EXPECT_LE(recaptures, 11);
}

// ---- the view in the large panel, through the inspector ----------------------------------

class LargePreviewViewTest : public LargePreviewTest {
  protected:
    // Light scheme with a known accent, so the border's colours can be compared exactly.
    LargePreviewViewTest() { ui::setSystemAppearance({ui::ColorScheme::light, kAccent}); }
    // Restores the default appearance so that later tests are not drawn with this accent.
    ~LargePreviewViewTest() override { ui::setSystemAppearance({}); }

    // Presents an image of `w` x `h` pixels over window a (400 x 300 points).
    ui::Inspector present(double w, double h) {
        // The image is presented over `a` whatever its pixel size, so the view must fit it into
        // 400 x 300.
        controller->presentLargePreview(someImage(w, h), info(a));
        return ui::Inspector(large()->contentView()->host());
    }

    static constexpr ui::RGBA kAccent{0.9, 0.2, 0.5, 1};
    static ui::RGBA accentAt(double alpha) {
        return {kAccent.red, kAccent.green, kAccent.blue, alpha};
    }
    // Window `a`'s size at the origin: the frame every layer and the clip must fill.
    const cg::CGRect area{{0, 0}, {400, 300}};
};

// Colour channels are compared exactly, alpha with DOUBLE_EQ; the size ASSERT returns before any
// index could run past either vector.
void expectShadows(const std::vector<ui::InspectedShadow>& shown,
                   const std::vector<ui::InspectedShadow>& expected) {
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("shadow " + std::to_string(i));
        EXPECT_EQ(shown[i].colour.red, expected[i].colour.red);
        EXPECT_EQ(shown[i].colour.green, expected[i].colour.green);
        EXPECT_EQ(shown[i].colour.blue, expected[i].colour.blue);
        EXPECT_DOUBLE_EQ(shown[i].colour.alpha, expected[i].colour.alpha);
        EXPECT_EQ(shown[i].radius, expected[i].radius);
        EXPECT_EQ(shown[i].x, expected[i].x);
        EXPECT_EQ(shown[i].y, expected[i].y);
    }
}

// The four layers are checked bottom to top, each filling the area, followed by each layer's fill,
// shape, stroke and shadows.
TEST_F(LargePreviewViewTest, FourLayersFillThePanelWithTheShadowBaseImageAndGlowingBorder) {
    const auto inspector = present(400, 300);
    const auto root = inspector.find("largePreview");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->frame(), area);
    const auto stack = root->findKind("zStack");
    ASSERT_FALSE(stack.empty());
    std::vector<std::string> layers;
    // Untagged children show as "?", so an extra layer makes the comparison fail instead of being
    // skipped.
    for (const auto& child : stack.front().children()) layers.push_back(child.tag().value_or("?"));
    EXPECT_EQ(layers, (std::vector<std::string>{"largePreview.fill", "largePreview.shadowBase",
                                                "largePreview.image", "largePreview.border"}))
        << "bottom to top";
    for (const auto& tag : layers) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(inspector.find(tag)->frame(), area);
    }
    EXPECT_EQ(inspector.find("largePreview.fill")->fill()->alpha, 0);

    const auto base = inspector.find("largePreview.shadowBase");
    EXPECT_EQ(base->shapeKind(), ui::ShapeKind::roundedRectangle);
    EXPECT_EQ(base->cornerRadius(), 10);
    EXPECT_TRUE(base->continuousCorners());
    // The base is almost transparent yet carries the black shadow; the image above it has no
    // shadow of its own (checked at the end).
    EXPECT_DOUBLE_EQ(base->fill()->alpha, 0.001);
    EXPECT_EQ(base->fill()->red, 0);
    expectShadows(base->shadows(), {{{0, 0, 0, 0.45}, 20, 0, 10}});

    const auto border = inspector.find("largePreview.border");
    EXPECT_EQ(border->cornerRadius(), 10);
    EXPECT_TRUE(border->continuousCorners());
    const auto stroke = border->stroke();
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->width, 3);
    EXPECT_EQ(stroke->placement, ui::StrokePlacement::inside);
    EXPECT_EQ(stroke->miterLimit, 10);
    EXPECT_EQ(stroke->colour.red, kAccent.red);
    EXPECT_DOUBLE_EQ(stroke->colour.alpha, 0.8);
    EXPECT_FALSE(border->fill());
    // Two accent-coloured glows, at 0.4 and at 0.2 alpha, are laid on the border's stroke.
    expectShadows(border->shadows(), {{accentAt(0.4), 3, 0, 0}, {accentAt(0.2), 8, 0, 0}});

    const auto image = inspector.find("largePreview.image");
    EXPECT_TRUE(image->hasBitmap());
    EXPECT_TRUE(image->shadows().empty());
}

// Minimising dims only the image layer to 0.85; the shadow, border, fill and root stay at full
// opacity with unchanged colours.
TEST_F(LargePreviewViewTest, OnlyTheImageOfAMinimisedWindowIsDimmed) {
    struct Case {
        std::string name;
        bool minimized;
        double imageOpacity;
    };
    const std::vector<Case> cases = {{"on screen", false, 1}, {"minimised", true, 0.85}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The on-screen case runs first, because the minimise is not undone for later cases.
        if (c.minimized) world.minimize(a);
        controller->presentLargePreview(someImage(), info(a));
        const ui::Inspector inspector(large()->contentView()->host());
        EXPECT_DOUBLE_EQ(inspector.find("largePreview.image")->effectiveOpacity(), c.imageOpacity);
        for (const char* tag : {"largePreview.shadowBase", "largePreview.border",
                                "largePreview.fill", "largePreview"}) {
            SCOPED_TRACE(tag);
            EXPECT_EQ(inspector.find(tag)->effectiveOpacity(), 1);
        }
        expectShadows(inspector.find("largePreview.shadowBase")->shadows(),
                      {{{0, 0, 0, 0.45}, 20, 0, 10}});
        EXPECT_DOUBLE_EQ(inspector.find("largePreview.border")->stroke()->colour.alpha, 0.8);
    }
}

// The image covers the area at the larger of the two scale ratios, centred. 800 x 300 scales by
// max(0.5, 1) = 1, so x = (400 - 800) / 2 = -200; 400 x 400 scales by 1, so y = (300 - 400) / 2 =
// -50.
TEST_F(LargePreviewViewTest, TheImageCoversTheAreaCentredAndIsClippedToTheAreasRoundedOutline) {
    struct Case {
        std::string name;
        double width, height;
        cg::CGRect drawn;  // the image as it is drawn, before the clip
    };
    const std::vector<Case> cases = {
        {"the window's proportions", 800, 600, {{0, 0}, {400, 300}}},
        {"wider: overflows left and right", 800, 300, {{-200, 0}, {800, 300}}},
        {"square, as a cached frame: overflows top and bottom", 400, 400, {{0, -50}, {400, 400}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inspector = present(c.width, c.height);
        const auto image = inspector.find("largePreview.image");
        const auto drawn = image->findKind("image");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn.front().frame(), c.drawn);
        // The clip has the area's frame and the same 10-point continuous rounded outline as the
        // border and the shadow base, so the overflow is cut away.
        const auto clip = image->clip();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->frame(), area) << "the area's outline, as the border's and the shadow's";
        const auto shape = image->clipShape();
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->kind, ui::ShapeKind::roundedRectangle);
        EXPECT_EQ(shape->cornerRadius, 10);
        EXPECT_TRUE(shape->continuousCorners);
    }
}

}  // namespace
