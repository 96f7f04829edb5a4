// The preview panel controller: the panel it makes, show and hide with their fades, the
// over-panel test, and the refresh that window events start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/runtime/LiveCounts.h"
#include "sim/input/Person.h"
#include "tests/app/panel/ControllerFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vistrel::PreviewPanelController;
using vistrel::WindowInfo;

// Fixture windows, opened afresh for each test: a, b and c belong to notes, and m is the only
// window of mail. The cases below use m for events about another application. a's fractional x of
// 100.2 gives the signature something to cut.
class ControllerTest : public testsupport::ControllerFixture {
  protected:
    CGWindowID a = open(notes, cg::CGRectMake(100.2, 120, 400, 300), "A");
    CGWindowID b = open(notes, cg::CGRectMake(300, 140, 200, 65), "B");
    CGWindowID c = open(notes, cg::CGRectMake(500, 160, 400, 300), "C");
    CGWindowID m = open(mail, cg::CGRectMake(600, 200, 500, 400), "M");
};

TEST_F(ControllerTest, TheFirstShowMakesThePanelAsConfiguredAndSizesItsContent) {
    // The panel is made lazily, so there is none before the first show.
    EXPECT_EQ(controller->panel(), nullptr);
    show(notes, {a, b});
    const auto& panel = *controller->panel();
    EXPECT_EQ(panel.styleMask(), 8320u);
    EXPECT_EQ(panel.level(), 101);
    EXPECT_EQ(panel.collectionBehavior(), 17u);
    EXPECT_FALSE(panel.isOpaque());
    EXPECT_EQ(panel.backgroundColor().alpha, 0);
    EXPECT_TRUE(panel.hasShadow());
    EXPECT_FALSE(panel.ignoresMouseEvents());
    EXPECT_EQ(panel.backingType(), appkit::NSBackingStoreBuffered);
    EXPECT_TRUE(panel.isDeferred());
    EXPECT_TRUE(panel.isVisible());
    // It reaches 1 after 150 ms, so the fade-in lasts 0.15 s from alpha 0.
    EXPECT_EQ(panel.alphaValue(), 0) << "the fade-in starts from 0";
    ASSERT_NE(panel.contentViewController(), nullptr);
    EXPECT_EQ(panel.contentViewController()->sizingOptions(), appkit::NSHostingSizingOptionsNone);
    // The expected size comes from the controller's own panelSize for the same windows, so the
    // panel frame, the content view and the last applied size must all agree with it.
    const cg::CGSize size = controller->panelSize(windowsOf(notes, {a, b}));
    EXPECT_EQ(panel.frame().size, size);
    EXPECT_EQ(panel.contentView()->frame(), (cg::CGRect{{0, 0}, size}));
    EXPECT_EQ(controller->lastAppliedPanelSize(), size);
    EXPECT_EQ(cards(), (std::vector<CGWindowID>{a, b}));
    runtime.advance(150ms);
    EXPECT_EQ(panel.alphaValue(), 1);
}

// A window's signature has the form id:minimized:active:x,y,w,h. Each coordinate is cut toward
// zero, not rounded: 100.7 gives 100, -10.9 gives -10, and -0.4 gives 0 with no sign. Non-finite
// values are written as nan, inf or -inf. 1e20, which no 64-bit integer holds, is still printed in
// full.
TEST_F(ControllerTest, SignatureCutsFramesToWholeNumbersAndNamesValuesThatAreNotFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        bool minimized, active;
        cg::CGRect frame;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"the example", false, true, {{100.7, 50.2}, {800, 600}}, "311:0:1:100,50,800,600"},
        {"minimised, toward zero", true, false, {{-10.9, -0.4}, {1.5, 2}}, "311:1:0:-10,0,1,2"},
        {"NaN", false, false, {{std::nan(""), 0}, {1, 1}}, "311:0:0:nan,0,1,1"},
        {"infinities", false, false, {{-inf, 0}, {inf, 1}}, "311:0:0:-inf,0,inf,1"},
        {"beyond 64 bits",
         false,
         false,
         {{1e20, 0}, {1, 1}},
         "311:0:0:100000000000000000000,0,1,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowInfo w(
            {.id = 311, .frame = c.frame, .isMinimized = c.minimized, .isActive = c.active});
        EXPECT_EQ(PreviewPanelController::windowSignature(w), c.text);
    }
    // The list signature joins the window signatures with '|' in list order.
    const WindowInfo one({.id = 1, .frame = {{0, 0}, {2, 3}}});
    const WindowInfo two({.id = 2, .frame = {{4, 5}, {6, 7}}, .isActive = true});
    EXPECT_EQ(PreviewPanelController::windowListSignature({one, two}),
              "1:0:0:0,0,2,3|2:0:1:4,5,6,7");
}

// Appearances and changes start a refresh only for windows of the shown application. A
// disappearance of any window starts one. Preview captures and banner changes never do.
TEST_F(ControllerTest, WindowEventsOfTheApplicationOrAnyDisappearanceStartARefresh) {
    struct Case {
        std::string name;
        vexilo::WindowEvent event;
        bool refresh;
    };
    const std::vector<Case> cases = {
        {"appeared here", vexilo::WindowAppeared{recordOf(a)}, true},
        {"changed here", vexilo::WindowChanged{recordOf(b)}, true},
        {"appeared elsewhere", vexilo::WindowAppeared{recordOf(m)}, false},
        {"changed elsewhere", vexilo::WindowChanged{recordOf(m)}, false},
        {"disappeared here", vexilo::WindowDisappeared{a}, true},
        {"disappeared elsewhere", vexilo::WindowDisappeared{m}, true},
        {"preview captured", vexilo::PreviewCaptured{a, nullptr}, false},
        {"banner", vexilo::NotificationBannerChanged{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case hides and shows again, so a refresh left pending by the previous case cannot
        // leak into this one.
        controller->hide();
        show(notes, {a, b});
        send(c.event);
        EXPECT_EQ(controller->hasPendingRefresh(), c.refresh);
    }
    // Once hidden, the controller has no event subscription, so even a disappearance starts
    // nothing.
    controller->hide();
    send(vexilo::WindowDisappeared{a});
    EXPECT_FALSE(controller->hasPendingRefresh()) << "hidden: no subscription";
}

// Each event restarts a 0.2 s wait. Fifty events 3 ms apart end 150 ms in, and the single query
// comes between 199 and 201 ms after the last one.
TEST_F(ControllerTest, ABurstOfEventsCostsOneWindowQuery) {
    show(notes, {a, b});
    const int before = library->queries;
    for (int i = 0; i < 50; ++i) {
        send(vexilo::WindowChanged{recordOf(a)});
        runtime.advance(3ms);  // 50 events in 0.15 s
    }
    EXPECT_EQ(library->queries, before);
    runtime.advance(196ms);  // the last event came 3 ms ago
    EXPECT_EQ(library->queries, before) << "0.2 s after the last event, not before";
    runtime.advance(2ms);
    EXPECT_EQ(library->queries, before + 1);
    // The burst is spent: one more second brings no second query.
    runtime.advance(1s);
    EXPECT_EQ(library->queries, before + 1);
}

// tile lists the windows shown, by index, and cards the order expected after the refresh. rebuilt
// means the applied signature changed, and moved means the panel origin changed.
TEST_F(ControllerTest, ARefreshKeepsTheTilesWindowsInTheirFirstOrderAndRebuildsOnlyOnChange) {
    // Each row opens its own windows x, y, z (as a, b, c) and names them by index.
    using Ids = std::vector<CGWindowID>;
    struct Case {
        std::string name;
        std::vector<int> tile;
        std::function<void(const Ids&)> change;
        std::vector<int> cards;  // empty: hidden
        bool rebuilt, moved;
    };
    // The first case's new window takes the active flag from w[0], so the signature changes and
    // the panel rebuilds. The new window still gets no card, because the shown list stays as it
    // was first given.
    const std::vector<Case> cases = {
        {"a new window of the application stays out (it takes the front flag)",
         {0, 1},
         [&](const Ids&) { open(notes, cg::CGRectMake(50, 50, 300, 300)); },
         {0, 1},
         true,
         false},
        {"a gone window drops, the panel shrinks and is placed again",
         {2, 0},
         [&](const Ids& w) { world.closeWindow(w[0]); },
         {2},
         true,
         true},
        {"a new front window rebuilds in the same order",
         {0, 1, 2},
         [&](const Ids& w) { world.raise(w[2]); },
         {0, 1, 2},
         true,
         false},
        {"a move within the same whole point changes nothing",
         {0, 1},
         [&](const Ids& w) {
             // x goes from 100.2 to 100.9, and both cut to 100, so the signature is unchanged and
             // nothing rebuilds.
             world.moveWindow(w[0], {100.9, 120});
         },
         {0, 1},
         false,
         false},
        {"a move to the next whole point rebuilds in place",
         {0, 1},
         [&](const Ids& w) {
             // 101.0 cuts to 101, not 100, so the signature differs and the panel rebuilds, while
             // its origin is kept.
             world.moveWindow(w[0], {101.0, 120});
         },
         {0, 1},
         true,
         false},
        {"a side 1 point larger stays in place",
         {1},
         [&](const Ids& w) {
             // The height goes from 65 to 66: the panel rebuilds but keeps its origin.
             world.resizeWindow(w[1], {200, 66});
         },
         {1},
         true,
         false},
        {"a side 2 points larger is placed again",
         {1},
         [&](const Ids& w) {
             // The height goes from 65 to 67: the panel is placed again, so its origin changes.
             world.resizeWindow(w[1], {200, 67});
         },
         {1},
         true,
         true},
        {"nothing left hides",
         {1},
         [&](const Ids& w) { world.closeWindow(w[1]); },
         {},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case opens three fresh windows with the frames of a, b and c, so changes made by
        // earlier cases cannot affect it.
        const Ids w = {open(notes, cg::CGRectMake(100.2, 120, 400, 300)),
                       open(notes, cg::CGRectMake(300, 140, 200, 65)),
                       open(notes, cg::CGRectMake(500, 160, 400, 300))};
        // This makes w[0] the front window before the first show, which the front-flag and raise
        // cases depend on.
        world.raise(w[0]);
        auto ids = [&](const std::vector<int>& indices) {
            Ids out;
            for (int i : indices) out.push_back(w[static_cast<std::size_t>(i)]);
            return out;
        };
        // A new controller per case starts with no stable order, signature or panel left from the
        // previous case.
        controller = makeController();
        tile = cg::CGRectMake(1380, 300, 120, 90);  // the panel on its left moves with its width
        show(notes, ids(c.tile));
        // One second lets the fade-in finish, so the alpha check at the end sees a refresh, not a
        // show.
        runtime.advance(1s);
        const auto hosting = controller->panel()->contentViewController();
        const auto origin = controller->panel()->frame().origin;
        const std::string signature = controller->lastAppliedSignature();
        c.change(w);
        // Any disappearance starts a refresh, so every case refreshes, even when w[1] is not
        // shown.
        send(vexilo::WindowDisappeared{w[1]});  // refreshes whatever the window
        // 250 ms is past the 0.2 s wait, so the refresh has been applied.
        runtime.advance(250ms);
        if (c.cards.empty()) {
            EXPECT_EQ(controller->currentApp(), nullptr);
            // With no windows left the controller hides, and 150 ms covers the fade-out.
            runtime.advance(150ms);
            EXPECT_FALSE(visible());
            continue;
        }
        EXPECT_EQ(controller->stableWindowOrder(), ids(c.cards));
        // A rebuild is detected only through the signature changing.
        EXPECT_EQ(controller->lastAppliedSignature() != signature, c.rebuilt);
        EXPECT_EQ(controller->panel()->contentViewController(), hosting)
            << "the hosting controller stays";
        EXPECT_EQ(cards(), ids(c.cards));
        // The tile sits near the right of the display and the panel is placed to its left, so a
        // change in width moves the origin.
        EXPECT_EQ(controller->panel()->frame().origin != origin, c.moved);
        EXPECT_EQ(controller->panel()->frame().size,
                  controller->panelSize(windowsOf(notes, ids(c.cards))));
        EXPECT_EQ(alpha(), 1) << "a refresh does not fade";
    }
}

// A pending refresh must not act once its show is over, whether through a hide or through a show
// of another application.
TEST_F(ControllerTest, ARefreshEndingAfterHideOrAShowOfAnotherApplicationChangesNothing) {
    show(notes, {a, b});
    world.closeWindow(a);
    send(vexilo::WindowDisappeared{a});
    // The hide comes before the 0.2 s wait ends, so the refresh is cancelled and never queries.
    controller->hide();
    const int queries = library->queries;
    runtime.advance(1s);
    EXPECT_EQ(library->queries, queries) << "cancelled before its query";
    EXPECT_EQ(controller->currentApp(), nullptr);

    show(notes, {b, c});
    // Here a refresh for notes is pending when mail is shown. When it ends a second later, mail's
    // signature and cards must be untouched.
    send(vexilo::WindowDisappeared{a});
    show(mail, {m});
    const std::string signature = controller->lastAppliedSignature();
    runtime.advance(1s);
    EXPECT_EQ(controller->currentApp()->processIdentifier(), mail);
    EXPECT_EQ(controller->lastAppliedSignature(), signature);
    EXPECT_EQ(cards(), (std::vector<CGWindowID>{m}));
}

// A card that survives a refresh must keep its image, its hover state and its controls, and must
// ask for no new capture.
TEST_F(ControllerTest, CardsThatStayThroughARefreshKeepTheirImageAndHoverAndAskNoCapture) {
    show(notes, {a, b});
    runtime.advance(1s);
    // The panel's window number lets the simulated person aim the pointer at a card inside it.
    const auto number = static_cast<CGWindowID>(controller->panel()->windowNumber());
    sim::Person person(world, runtime);
    // Resting 300 ms over card b makes it hovered, which is what brings up card.controls.
    ASSERT_TRUE(person.rest(number, "card." + std::to_string(b), 300ms));
    platform::ui::Inspector before(host());
    ASSERT_TRUE(before.find("card." + std::to_string(b))->find("card.image"));
    ASSERT_TRUE(before.find("card." + std::to_string(b))->find("card.controls"));
    // Counts only CGSHWCaptureWindowList calls for window b in the machine's journal.
    auto captures = [&] {
        int n = 0;
        for (const auto& e : world.journal())
            n += e.call == "CGSHWCaptureWindowList" && e.window == b;
        return n;
    };
    const int asked = captures();

    world.closeWindow(a);
    send(vexilo::WindowDisappeared{a});
    // 201 ms is just past the 0.2 s wait, so the refresh has run.
    runtime.advance(201ms);
    // Applies any pending view update before the tree is inspected.
    host().rebuildIfNeeded();
    ASSERT_EQ(cards(), (std::vector<CGWindowID>{b}));
    platform::ui::Inspector after(host());
    EXPECT_TRUE(after.find("card." + std::to_string(b))->find("card.image"));
    EXPECT_TRUE(after.find("card." + std::to_string(b))->find("card.controls"));
    EXPECT_EQ(captures(), asked);
}

TEST_F(ControllerTest, FadesOrderThePanelOutOnlyAtTheEndOfTheLastHide) {
    show(notes, {a});
    runtime.advance(1s);

    // A show over a shown panel blinks to 0 and fades in over 0.15 s.
    show(notes, {a, b});
    EXPECT_EQ(alpha(), 0);
    runtime.advance(75ms);
    EXPECT_GT(alpha(), 0.5) << "ease-out: more than half way at half time";
    EXPECT_LT(alpha(), 1);
    runtime.advance(75ms);
    EXPECT_EQ(alpha(), 1);

    // Hide, then show within 0.1 s: the panel stays.
    controller->hide();
    runtime.advance(50ms);
    EXPECT_TRUE(controller->isFadingOut());
    show(notes, {a});
    runtime.advance(500ms);
    EXPECT_TRUE(visible());
    EXPECT_EQ(alpha(), 1);

    // A second hide mid-fade fades on from the alpha reached; the first fade orders nothing out.
    controller->hide();
    runtime.advance(50ms);
    const double reached = alpha();
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 1);
    // The second hide restarts a 0.1 s fade from the alpha already reached. The first fade's
    // completion still runs, but it orders nothing out.
    controller->hide();
    runtime.runUntilIdle();
    EXPECT_TRUE(visible()) << "the superseded fade's completion ran";
    EXPECT_EQ(alpha(), reached);
    // The panel is still visible 99 ms after the second hide and gone at 101 ms, so the fade
    // counts from the second hide.
    runtime.advance(99ms);
    EXPECT_TRUE(visible());
    EXPECT_LT(alpha(), reached);
    runtime.advance(2ms);
    EXPECT_FALSE(visible());

    // Hide, show, hide within 0.1 s: ordered out once, at the end of the second fade.
    show(notes, {a});
    runtime.advance(1s);
    // Hide at 0 ms, show at 30 ms, hide at 60 ms: the panel is ordered out only 0.1 s after the
    // last hide.
    controller->hide();
    runtime.advance(30ms);
    show(notes, {a});
    runtime.advance(30ms);
    controller->hide();
    runtime.advance(99ms);
    EXPECT_TRUE(visible());
    runtime.advance(2ms);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(controller->isFadingOut());
}

// Counts captures of a or b by either capture call, so both paths that capture are covered.
TEST_F(ControllerTest, AHiddenPanelsCardsStopAskingForImages) {
    const auto captures = [&] {
        int n = 0;
        for (const auto& e : world.journal()) {
            const bool capture =
                e.call == "CGSHWCaptureWindowList" || e.call == "CGWindowListCreateImage";
            n += capture && (e.window == a || e.window == b);
        }
        return n;
    };
    struct Case {
        std::string name;
        bool animated;
    };
    // Both ways a panel leaves the screen are checked: fading out, and ordering out at once with
    // animations off.
    for (const Case& c : {Case{"faded out", true}, Case{"ordered out at once", false}}) {
        SCOPED_TRACE(c.name);
        settings.setAnimationEnabled(c.animated);
        show(notes, {a, b});
        const int first = captures();
        // Five seconds of showing must produce fresh captures, otherwise the silence checked later
        // would prove nothing.
        runtime.advance(5s);
        ASSERT_GT(captures(), first) << "the cards refresh while the panel shows";
        controller->hide();
        // 200 ms is past the 0.1 s fade-out.
        runtime.advance(200ms);
        ASSERT_FALSE(visible());
        const int hidden = captures();
        // The count of live tasks must not grow over 20 s while hidden, and no capture may come.
        const std::size_t tasks = platform::runtime::liveTasks();
        runtime.advance(20s);
        EXPECT_EQ(captures(), hidden);
        EXPECT_EQ(platform::runtime::liveTasks(), tasks);
    }
}

TEST_F(ControllerTest, WithAnimationsOffShowAndHideAreImmediate) {
    settings.setAnimationEnabled(false);
    show(notes, {a});
    EXPECT_EQ(alpha(), 1);
    controller->hide();
    EXPECT_FALSE(visible());
    EXPECT_FALSE(controller->isFadingOut());
    controller->hide();  // hidden: nothing to do
    EXPECT_FALSE(visible());
}

// Showing twice must not stack event subscriptions or scroll monitors.
TEST_F(ControllerTest, ShowTwiceKeepsOneSubscriptionAndOneScrollMonitor) {
    show(notes, {a});
    show(notes, {a, b});
    EXPECT_EQ(events.subscriberCount(), 1u);
    const auto number = static_cast<CGWindowID>(controller->panel()->windowNumber());
    sim::Person person(world, runtime);
    // With a rest of 0 ms, the pointer is over card a when the scroll arrives.
    ASSERT_TRUE(person.rest(number, "card." + std::to_string(a), 0ms));
    world.input().scrollWheel(
        {.deltaY = 5, .phase = appkit::NSEventPhaseChanged, .hasPreciseScrollingDeltas = true});
    runtime.runUntilIdle();
    const auto delivery = world.input().lastDelivery();
    ASSERT_TRUE(delivery);
    // The scroll reaches exactly one local monitor and is then delivered to the panel's window.
    EXPECT_EQ(delivery->monitors, appkit::events::Route::local);
    EXPECT_EQ(delivery->monitorsRan, 1u) << "one scroll monitor";
    EXPECT_EQ(delivery->window, number) << "passed on to the panel's views";
    // Hiding removes the subscription and the local monitor together.
    controller->hide();
    EXPECT_EQ(events.subscriberCount(), 0u);
    EXPECT_EQ(appkit::events::installedMonitorCount(appkit::events::Route::local), 0u);
    EXPECT_FALSE(controller->scrollMonitor());
}

// containsScreenPoint takes global top-left coordinates. Its frame is half-open: the left and
// bottom edges count as inside, the right and top edges do not.
TEST_F(ControllerTest, ThePointIsOverThePanelWhileItIsVisibleInsideItsHalfOpenFrame) {
    EXPECT_FALSE(controller->containsScreenPoint(0, 0)) << "no panel";
    show(notes, {a});
    runtime.advance(1s);
    const cg::CGRect f = controller->panel()->frame();
    const double h = appkit::NSScreen::screens()->front().frame().size.height;
    // Global top-left points of the panel's corners.
    const double left = f.origin.x, right = f.origin.x + f.size.width;
    // The panel's AppKit frame, bottom-left based, is flipped by the front screen's height. With
    // height 900, origin y 100 and frame height 200, top is 600 and bottom is 800.
    const double top = h - (f.origin.y + f.size.height), bottom = h - f.origin.y;
    struct Case {
        std::string name;
        double x, y;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"the middle", left + 10, top + 10, true},    {"the left edge", left, top + 10, true},
        {"the bottom edge", left + 10, bottom, true}, {"the right edge", right, top + 10, false},
        {"the top edge", left + 10, top, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controller->containsScreenPoint(c.x, c.y), c.inside);
    }
    controller->hide();
    runtime.advance(50ms);
    // A panel that is fading out still holds the point. Only ordering out at the end of the fade
    // releases it.
    EXPECT_TRUE(controller->containsScreenPoint(left + 10, top + 10)) << "fading out";
    runtime.advance(100ms);
    EXPECT_FALSE(controller->containsScreenPoint(left + 10, top + 10)) << "ordered out";
}

}  // namespace
