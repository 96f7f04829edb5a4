// What a card's click, buttons and trackpad swipes do to its window, as the machine sees it:
// the accessibility writes and front-process calls in its journal, the windows' state, and the
// refresh that reads the application's windows again 1.5 s after every action.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/appkit/EventSource.h"
#include "platform/appkit/NSEvent.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "sim/workspace/ProcessManager.h"
#include "sim/input/Person.h"
#include "tests/app/panel/ControllerFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using sim::SwipeDirection;
using vistrel::WindowInfo;

// The journal lines each window action leaves. actions() keeps only lines that begin like these,
// plus front-process and process-manager lines, so the tests compare effects alone.
const std::string kSetMinimized = "ax AXUIElementSetAttributeValue window AXMinimized";
const std::string kSetPosition = "ax AXUIElementSetAttributeValue window AXPosition";
const std::string kSetSize = "ax AXUIElementSetAttributeValue window AXSize";
const std::string kPressClose = "ax AXUIElementPerformAction AXCloseButton AXPress";

// Two screens side by side, tops aligned: the second taller than the first.
const cg::CGRect kFirst = cg::CGRectMake(0, 0, 1440, 900);
const cg::CGRect kSecond = cg::CGRectMake(1440, 0, 1920, 1080);
// Their visible frames in global top-left points: the menu bar's 24 points off the top.
const cg::CGRect kFirstZoomed = cg::CGRectMake(0, 24, 1440, 876);
// The 1056 is the second screen's 1080 less the 24-point menu bar, just as the first screen's 876
// is 900 less 24. The zoom tests expect exactly these frames.
const cg::CGRect kSecondZoomed = cg::CGRectMake(1440, 24, 1920, 1056);

// Windows a and b belong to notes and m to mail. Member initialisers run before the constructor
// body, so all three are opened before the two screens are set. The tests that reset, recreate or
// hide the controller rebuild their state from these members on each round.
class CardActionsTest : public testsupport::ControllerFixture {
  protected:
    // The side-by-side layout replaces the fixture's own displays. Every zoom case and every
    // visible frame below depends on it.
    CardActionsTest() { world.displays().setDisplays({kFirst, kSecond}); }

    CGWindowID panelNumber() const {
        // This is read through the current controller on every call, so it follows a controller
        // replaced by makeController(). A test that destroys the controller must read the number
        // from a panel it kept.
        return static_cast<CGWindowID>(controller->panel()->windowNumber());
    }
    static std::string card(CGWindowID id) { return "card." + std::to_string(id); }
    // This dereferences the world's window, so it must only be called while the window still
    // exists.
    pid_t owner(CGWindowID id) const { return world.window(id)->pid; }
    // The library's record for this one window, asked for by its owner's pid. front() assumes the
    // library lists it; a fresh record after a move carries the window's current frame.
    WindowInfo record(CGWindowID id) { return windowsOf(owner(id), {id}).front(); }

    // Shows the window's application with `ids` and lets the fade-in end.
    void showCards(const std::vector<CGWindowID>& ids) {
        // The group shown is the first id's application, so every id passed must belong to that
        // same application.
        show(owner(ids.front()), ids);
        runtime.advance(200ms);
    }
    // Rests on the card until its buttons show, then clicks one of them.
    void press(CGWindowID id, const std::string& button) {
        // The click targets the button's own tag, not one tied to the card. It hits the buttons of
        // whichever card the pointer rested on, which is why the rest must succeed first.
        ASSERT_TRUE(person.rest(panelNumber(), card(id), 300ms));
        ASSERT_TRUE(person.click(panelNumber(), "controlButton." + button));
    }
    // Rests on the card, which hands its window over to the swipes as the pointer enters it.
    void hover(CGWindowID id) {
        // This rest is shorter than the 300 ms press() uses, because entering the card is enough.
        // The assertions check that the controller took this card's window as the swipe target.
        ASSERT_TRUE(person.rest(panelNumber(), card(id), 100ms));
        ASSERT_TRUE(controller->hoveredCardWindow());
        ASSERT_EQ(controller->hoveredCardWindow()->id(), id);
    }
    // The writes to windows, close presses and front-process steps since the journal was last
    // cleared, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        // Attribute reads and other journal lines are dropped, so expectations list only the
        // writes, close presses, front-process calls and process-manager look-ups, in journal
        // order.
        for (const auto& line : calls()) {
            if (line.starts_with("ax AXUIElementSetAttributeValue window") ||
                line.starts_with("ax AXUIElementPerformAction AXCloseButton") ||
                line.starts_with("skylight _SLPSSetFrontProcessWithOptions") ||
                line.starts_with("processmanager"))
                out.push_back(line);
        }
        return out;
    }
    std::string frontProcessCall(pid_t pid) const {
        const auto psn = sim::ProcessManager::serialNumberFor(pid);
        // The expected journal line when the controller brings pid's application to the front. It
        // holds the process serial number's high and low halves, then window 0 and mode 512, as
        // the journal prints them.
        return "skylight _SLPSSetFrontProcessWithOptions psn=" + std::to_string(psn.highLongOfPSN) +
               ":" + std::to_string(psn.lowLongOfPSN) + ", window=0, mode=512";
    }
    cg::CGRect frameOf(CGWindowID id) const { return world.window(id)->frame; }
    bool minimized(CGWindowID id) const { return world.window(id)->minimized; }

    // Declaration order fixes the opening order, a then b then m. The person comes last and drives
    // pointer and trackpad through the same world and runtime.
    CGWindowID a = open(notes, cg::CGRectMake(100, 120, 400, 300), "A");
    CGWindowID b = open(notes, cg::CGRectMake(300, 140, 500, 350), "B");
    CGWindowID m = open(mail, cg::CGRectMake(600, 200, 500, 400), "M");
    sim::Person person{world, runtime};
};

// Clicks

TEST_F(CardActionsTest, ClickingACardHidesThePanelTellsTheCoordinatorAndFocusesTheWindow) {
    // Activating mail before the click is not needed here: notes already owns the shown windows,
    // and the check is that b becomes the top window.
    showCards({a, b});
    int selected = 0;
    controller->onWindowSelected = [&] { ++selected; };
    ASSERT_TRUE(person.click(panelNumber(), card(b)));
    // The application is dropped at once on the click. The panel's fade-out needs the second
    // advanced below before visible() turns false.
    EXPECT_EQ(controller->currentApp(), nullptr);
    EXPECT_EQ(selected, 1);
    runtime.advance(1s);
    EXPECT_FALSE(visible());
    EXPECT_EQ(world.windowServer().windowOrder().front(), b);
    EXPECT_EQ(world.frontmost(), notes);
}

TEST_F(CardActionsTest, ACardClickedAfterTheControllerWentStillFocusesItsWindow) {
    showCards({a, b});
    // Mail is brought forward first, so notes being frontmost afterwards can only come from the
    // click.
    world.activate(mail);
    const auto panel = controller->panel();  // kept on screen without its controller
    controller.reset();
    // panelNumber() goes through the controller, which is now gone, so the number is read from the
    // panel kept above.
    ASSERT_TRUE(person.click(static_cast<CGWindowID>(panel->windowNumber()), card(a)));
    runtime.advance(1s);
    EXPECT_EQ(world.windowServer().windowOrder().front(), a);
    EXPECT_EQ(world.frontmost(), notes);
}

// Buttons and their refresh

TEST_F(CardActionsTest, MinimiseButtonMinimisesAndEveryActionRefreshesOnce1Point5SecondsLater) {
    showCards({a, b});
    world.clearJournal();
    // The baseline for counting library reads. Each refresh raises the count by one.
    const int queries = library->queries;
    press(a, "minimize");
    EXPECT_EQ(actions(), std::vector<std::string>{kSetMinimized});
    EXPECT_TRUE(minimized(a));

    runtime.advance(1s);
    // press() itself rests 300 ms, so this second press lands 1.3 s after the first. The first
    // refresh would have been due 0.2 s later; the second is due at 1.3 + 1.5 = 2.8 s after the
    // first press.
    press(b, "zoom");  // 1.3 s after the first: replaces its refresh
    runtime.advance(1499ms);
    EXPECT_EQ(library->queries, queries) << "the first refresh was replaced";
    runtime.advance(1ms);
    EXPECT_EQ(library->queries, queries + 1);
    // Five more seconds bring no further read, so the replaced refresh never runs late.
    runtime.advance(5s);
    EXPECT_EQ(library->queries, queries + 1);
    // The refreshed signature must start with a's id followed by ":1:", which the message takes as
    // a's minimised state.
    EXPECT_EQ(controller->lastAppliedSignature().find(std::to_string(a) + ":1:"), 0u)
        << "the refresh shows the minimised window";
}

TEST_F(CardActionsTest, RestoringBringsThePreviousFrontApplicationBack120MillisecondsLater) {
    struct Case {
        std::string name;
        std::function<void()> front;      // who is in front when the button is pressed
        std::function<void()> meanwhile;  // between the restore and 120 ms later
        std::vector<std::string> steps;   // after the un-minimise
    };
    // Each case sets the front application before the panel shows, what happens during the 120 ms
    // wait, and the journal lines expected after the un-minimise. The process look-up appears only
    // when another application was in front.
    const std::vector<Case> cases = {
        {"another application in front",
         [&] { world.activate(mail); },
         [] {},
         {"processmanager GetProcessForPID", frontProcessCall(mail)}},
        {"the window's own application in front", [&] { world.activate(notes); }, [] {}, {}},
        {"no application in front",
         [&] {
             // A launched application is activated and then quit, which leaves, as the case name
             // says, no application in front.
             const pid_t gone = world.launchApp({.name = "Gone"});
             world.activate(gone);
             world.quit(gone);
         },
         [] {},
         {}},
        // Last: mail does not come back.
        {"the previous application quits meanwhile",
         [&] { world.activate(mail); },
         [&] { world.quit(mail); },
         {"processmanager GetProcessForPID"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Minimising first turns the minimise button into a restore. showCards() then gives the
        // panel a record that is already minimised.
        world.minimize(a);
        c.front();
        showCards({a, b});
        world.clearJournal();
        press(a, "minimize");
        EXPECT_FALSE(minimized(a));
        const std::vector<std::string> restored = {kSetMinimized};
        EXPECT_EQ(actions(), restored);
        c.meanwhile();
        // 119 ms shows nothing yet, and 1 ms more brings the steps: this pins the wait to exactly
        // 120 ms.
        runtime.advance(119ms);
        EXPECT_EQ(actions(), restored) << "not before 120 ms";
        runtime.advance(1ms);
        auto expected = restored;
        expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(actions(), expected);
        // Hiding the panel and waiting 2 s lets the fade and any pending refresh finish, so the
        // next case starts from a still panel.
        controller->hide();
        runtime.advance(2s);
    }
}

TEST_F(CardActionsTest, WithoutTheFrontProcessFunctionTheRestoredWindowStaysInFront) {
    // With the front-process function missing, the look-up still runs after the restore, but no
    // front-process line follows it. Mail is never brought back in front of the restored window.
    world.skyLight().setFunctionAvailable("_SLPSSetFrontProcessWithOptions", false);
    world.minimize(a);
    world.activate(mail);
    showCards({a, b});
    world.clearJournal();
    press(a, "minimize");
    // One second covers the 120 ms wait, so the absent front-process line is final, not merely
    // late.
    runtime.advance(1s);
    EXPECT_FALSE(minimized(a));
    EXPECT_EQ(actions(),
              (std::vector<std::string>{kSetMinimized, "processmanager GetProcessForPID"}));
}

// Zoom

TEST_F(CardActionsTest, ZoomTwiceGoesToTheVisibleFrameOfTheWindowsScreenAndBack) {
    struct Case {
        std::string name;
        cg::CGRect frame;
        cg::CGRect zoomed;
    };
    // The window's centre picks the screen. In the first case it is (300, 270), on the first
    // screen. In the second it is (1600, 500). In the third, 1240 + 400/2 = 1440 falls exactly on
    // the shared edge and counts for the second screen. In the fourth, (4150, 2100) lies on
    // neither screen and falls back to the first.
    const std::vector<Case> cases = {
        {"on the first screen", cg::CGRectMake(100, 120, 400, 300), kFirstZoomed},
        {"its centre on the second screen", cg::CGRectMake(1300, 300, 600, 400), kSecondZoomed},
        {"its centre on the second screen's left edge", cg::CGRectMake(1240, 300, 400, 400),
         kSecondZoomed},
        {"its centre on no screen", cg::CGRectMake(4000, 2000, 300, 200), kFirstZoomed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is moved and resized before showCards(), so the record the panel reads
        // carries the case's frame.
        world.moveWindow(b, c.frame.origin);
        world.resizeWindow(b, c.frame.size);
        showCards({a, b});
        world.clearJournal();
        press(b, "zoom");
        EXPECT_EQ(actions(), (std::vector<std::string>{kSetPosition, kSetSize}))
            << "position before size";
        EXPECT_EQ(frameOf(b), c.zoomed);
        // The frame from before the zoom is saved under the window's id. The second zoom restores
        // it and removes the entry.
        EXPECT_EQ(controller->preZoomFrames().at(b), c.frame);
        press(b, "zoom");
        EXPECT_EQ(frameOf(b), c.frame);
        EXPECT_FALSE(controller->preZoomFrames().contains(b));
        controller->hide();
        runtime.advance(2s);
    }
}

// This test calls toggleZoom() directly, without a panel. It checks the tolerance: every one of x,
// y, width and height must differ from the zoomed frame by less than 4 points. Otherwise the
// second zoom zooms again and saves the moved frame in place of the old one.
TEST_F(CardActionsTest, AZoomComesBackOnlyFromWithin4PointsOfTheZoomedFrame) {
    const cg::CGRect start = frameOf(a);
    struct Case {
        std::string name;
        cg::CGRect moved;  // where the window is at the second zoom
        cg::CGRect after;
        std::optional<cg::CGRect> saved;
    };
    // The 3.9 case is 3.9 points off in each value: (3.9, 27.9, 1436.1, 872.1) against (0, 24,
    // 1440, 876). It still returns to start. Exactly 4 off in x or in height does not.
    const std::vector<Case> cases = {
        {"as zoomed", kFirstZoomed, start, std::nullopt},
        {"3.9 points off in every value", cg::CGRectMake(3.9, 27.9, 1436.1, 872.1), start,
         std::nullopt},
        {"4 points off in x", cg::CGRectMake(4, 24, 1440, 876), kFirstZoomed,
         cg::CGRectMake(4, 24, 1440, 876)},
        {"4 points less high", cg::CGRectMake(0, 24, 1440, 872), kFirstZoomed,
         cg::CGRectMake(0, 24, 1440, 872)},
        {"moved away", cg::CGRectMake(200, 200, 600, 500), kFirstZoomed,
         cg::CGRectMake(200, 200, 600, 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.moveWindow(a, start.origin);
        world.resizeWindow(a, start.size);
        // A fresh controller per case starts with no saved frames from an earlier case.
        auto fresh = Controller::create(settings, {.library = library});
        fresh->toggleZoom(record(a));
        ASSERT_EQ(frameOf(a), kFirstZoomed);
        world.moveWindow(a, c.moved.origin);
        world.resizeWindow(a, c.moved.size);
        // The record is read again after the move, so the controller compares against the window's
        // present frame.
        fresh->toggleZoom(record(a));
        EXPECT_EQ(frameOf(a), c.after);
        const auto saved = fresh->preZoomFrames().find(a);
        EXPECT_EQ(saved != fresh->preZoomFrames().end(), c.saved.has_value());
        if (c.saved && saved != fresh->preZoomFrames().end()) {
            EXPECT_EQ(saved->second, *c.saved);
        }
    }
}

// With nothing saved, a window already at the zoomed frame is treated as unzoomed. Both values are
// written anyway, and the zoomed frame itself becomes the saved one, so a second zoom leaves it
// where it is.
TEST_F(CardActionsTest, AWindowAtTheZoomedFrameWithNothingSavedIsZoomedAndSaved) {
    world.moveWindow(a, kFirstZoomed.origin);
    world.resizeWindow(a, kFirstZoomed.size);
    world.clearJournal();
    controller->toggleZoom(record(a));
    EXPECT_EQ(actions(), (std::vector<std::string>{kSetPosition, kSetSize}));
    EXPECT_EQ(frameOf(a), kFirstZoomed);
    EXPECT_EQ(controller->preZoomFrames().at(a), kFirstZoomed);
}

TEST_F(CardActionsTest, ZoomChangesNothingOrPartsAsTheMachineAllows) {
    const cg::CGRect start = frameOf(a);
    struct Case {
        std::string name;
        std::function<void()> fault;
        std::function<void()> undo;
        std::vector<std::string> writes;
        cg::CGRect after;
        bool saved;
    };
    // Each fault is undone after its case. An unreadable position or no screen stops the zoom
    // before any write, leaving nothing saved. A failed size write still leaves the position
    // written. A point value that cannot be made skips only the position write. Both partial cases
    // save the old frame.
    const std::vector<Case> cases = {
        {"an unreadable frame",
         [&] {
             world.accessibility().failAttribute(world.windowElement(a), ax::kAXPositionAttribute,
                                 ax::kAXErrorCannotComplete);
         },
         [&] { world.accessibility().clearOverride(world.windowElement(a), ax::kAXPositionAttribute); },
         {},
         start,
         false},
        {"no screen",
         [&] { world.displays().setDisplays({}); },
         [&] {
             world.displays().setDisplays({kFirst, kSecond});
         },
         {},
         start,
         false},
        {"a fixed-size window",
         [&] {
             world.accessibility().failAttributeWrite(world.windowElement(a), ax::kAXSizeAttribute,
                                      ax::kAXErrorAttributeUnsupported);
         },
         [&] {
             // The write override is cleared under "set " followed by the size attribute's name,
             // the key the write failure was set under.
             world.accessibility().clearOverride(world.windowElement(a),
                                 "set " + std::string(ax::kAXSizeAttribute));
         },
         {kSetPosition, kSetSize},
         cg::CGRect{kFirstZoomed.origin, start.size},
         true},
        {"no point value can be made",
         [&] { world.accessibility().setAXValueCreationFails(ax::kAXValueCGPointType, true); },
         [&] { world.accessibility().setAXValueCreationFails(ax::kAXValueCGPointType, false); },
         {kSetSize},
         cg::CGRect{start.origin, kFirstZoomed.size},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.moveWindow(a, start.origin);
        world.resizeWindow(a, start.size);
        auto fresh = Controller::create(settings, {.library = library});
        // The record is taken before the fault, so the fault acts only on what toggleZoom() reads
        // or writes.
        const WindowInfo window = record(a);
        c.fault();
        world.clearJournal();
        fresh->toggleZoom(window);
        EXPECT_EQ(actions(), c.writes);
        EXPECT_EQ(frameOf(a), c.after);
        EXPECT_EQ(fresh->preZoomFrames().contains(a), c.saved);
        c.undo();
    }
}

TEST_F(CardActionsTest, ZoomingAMinimisedWindowRestoresItAndZooms250MillisecondsLater) {
    // Mail in front lets the final check confirm that, unlike the minimise button's restore, the
    // delayed zoom brings no application forward.
    world.minimize(a);
    world.activate(mail);
    showCards({a, b});
    world.clearJournal();
    press(a, "zoom");
    EXPECT_FALSE(minimized(a));
    EXPECT_EQ(actions(), std::vector<std::string>{kSetMinimized});
    // 249 ms shows only the restore, and 1 ms more adds position then size: the zoom waits exactly
    // 250 ms after the un-minimise.
    runtime.advance(249ms);
    EXPECT_EQ(actions(), std::vector<std::string>{kSetMinimized});
    runtime.advance(1ms);
    EXPECT_EQ(actions(), (std::vector<std::string>{kSetMinimized, kSetPosition, kSetSize}))
        << "the application in front is not brought back";
    EXPECT_EQ(frameOf(a), kFirstZoomed);
}

// Close

TEST_F(CardActionsTest, CloseClosesAtOnceAndTheRefreshTakesTheCardAway) {
    showCards({a, b});
    world.clearJournal();
    press(a, "close");
    // The close press happens at once. The card list keeps both cards until the refresh 1.5 s
    // later, and rebuildIfNeeded() applies it.
    EXPECT_EQ(actions(), std::vector<std::string>{kPressClose});
    EXPECT_FALSE(world.window(a));
    EXPECT_EQ(cards(), (std::vector<CGWindowID>{a, b}));
    runtime.advance(1500ms);
    host().rebuildIfNeeded();
    EXPECT_EQ(cards(), std::vector<CGWindowID>{b});
}

TEST_F(CardActionsTest, CloseOfAMinimisedWindowRestoresItAndCloses250MillisecondsLater) {
    world.minimize(a);
    world.activate(mail);
    showCards({a, b});
    world.clearJournal();
    press(a, "close");
    EXPECT_EQ(actions(), std::vector<std::string>{kSetMinimized});
    EXPECT_FALSE(minimized(a));
    runtime.advance(249ms);
    EXPECT_TRUE(world.window(a));
    runtime.advance(1ms);
    EXPECT_FALSE(world.window(a));
    EXPECT_EQ(actions(), (std::vector<std::string>{kSetMinimized, kPressClose}))
        << "the application in front is not brought back";
    // The close ran 250 ms after the press, and 1250 ms more makes 1.5 s from the press. The
    // refresh is timed from the press, not from the close.
    runtime.advance(1250ms);
    host().rebuildIfNeeded();
    EXPECT_EQ(cards(), std::vector<CGWindowID>{b});
}

// The window is gone and the library has said so, but the card is still there for another
// press: the press's longer wait must not put off the refresh the event asked for, else every
// press on the dead card keeps it another 1.5 s.
TEST_F(CardActionsTest, APressOnAClosedWindowsCardDoesNotPutOffTheRefreshThatTakesItAway) {
    struct Case {
        std::string name;
        bool minimized;  // closing a minimised window restores it and closes it 250 ms later
    };
    for (const Case& c : {Case{"an open window", false}, Case{"a minimised window", true}}) {
        SCOPED_TRACE(c.name);
        // Each case opens a new window, so the card pressed is never one closed in an earlier
        // case.
        const CGWindowID w = open(notes, cg::CGRectMake(150, 160, 400, 300), "W");
        if (c.minimized) world.minimize(w);
        showCards({w, b});
        press(w, "close");
        // An open window closes at once. A minimised one needs 250 ms for its delayed close to
        // run.
        runtime.advance(c.minimized ? 250ms : 0ms);
        ASSERT_FALSE(world.window(w));
        const int queries = library->queries;
        // The event is sent at time t. The press follows at t + 100 ms; the event's refresh must
        // land by t + 200 ms and the press's by t + 1600 ms.
        send(vexilo::WindowDisappeared{w});
        runtime.advance(100ms);
        ASSERT_TRUE(person.click(panelNumber(), "controlButton.minimize"));  // still over it

        runtime.advance(100ms);  // 0.2 s after the event
        host().rebuildIfNeeded();
        EXPECT_EQ(library->queries, queries + 1);
        EXPECT_EQ(cards(), std::vector<CGWindowID>{b});
        // This reaches t + 1599 ms, one millisecond short of 1.5 s after the press.
        runtime.advance(1399ms);
        EXPECT_EQ(library->queries, queries + 1);
        runtime.advance(1ms);
        EXPECT_EQ(library->queries, queries + 2) << "the press's own refresh, 1.5 s after it";
        controller->hide();
        runtime.advance(2s);
    }
}

TEST_F(CardActionsTest, AWindowThatCannotBeClosedKeepsItsCard) {
    // A window without a close button. Pressing close leaves it open, and the refresh after 2 s
    // keeps its card in place.
    const CGWindowID fixed = world.openWindow(
        notes,
        {.title = "Fixed", .frame = cg::CGRectMake(200, 200, 300, 200), .closeButton = false});
    opened.push_back(fixed);
    showCards({fixed, a});
    press(fixed, "close");
    runtime.advance(2s);
    host().rebuildIfNeeded();
    EXPECT_TRUE(world.window(fixed));
    EXPECT_EQ(cards(), (std::vector<CGWindowID>{fixed, a}));
}

TEST_F(CardActionsTest, ACardWithoutALibraryRecordOnlyRefreshes) {
    // A record made by hand rather than read from the library, so, as the test name says, the card
    // has no library record for the buttons to act on.
    const WindowInfo bare(
        {.id = a, .title = "A", .frame = frameOf(a), .isMinimized = false, .pid = notes});
    for (const std::string button : {"close", "minimize", "zoom"}) {
        SCOPED_TRACE(button);
        // The group is shown again for each button, since each press's refresh and actions may
        // change what the panel holds.
        controller->show(application(notes), {bare}, std::nullopt, tile);
        runtime.advance(200ms);
        world.clearJournal();
        const int queries = library->queries;
        press(a, button);
        EXPECT_TRUE(actions().empty());
        runtime.advance(1500ms);
        EXPECT_EQ(library->queries, queries + 1);
    }
    // After all three buttons, the window is still open and not minimised.
    EXPECT_TRUE(world.window(a));
    EXPECT_FALSE(minimized(a));
}

// Swipes

TEST_F(CardActionsTest, ASwipeOverTheHoveredCardActsOnItsWindowOnlyPast30Points) {
    struct Case {
        std::string name;
        bool minimized;  // the card's window, when the panel read it
        SwipeDirection direction;
        double distance;
        std::vector<std::string> writes;
        bool refresh;  // past the threshold: the action runs, also when it changes nothing
        bool minimizedAfter;
    };
    // The threshold is strictly greater than 30 points: 29 and 30 do nothing, 31 acts. Down zooms
    // a normal window and restores a minimised one. Up minimises. Up on an already minimised card
    // writes nothing yet still schedules the refresh.
    const std::vector<Case> cases = {
        {"29 points down", false, SwipeDirection::down, 29, {}, false, false},
        {"30 points down", false, SwipeDirection::down, 30, {}, false, false},
        {"31 points down zooms",
         false,
         SwipeDirection::down,
         31,
         {kSetPosition, kSetSize},
         true,
         false},
        {"31 points down restores", true, SwipeDirection::down, 31, {kSetMinimized}, true, false},
        {"31 points up minimises", false, SwipeDirection::up, 31, {kSetMinimized}, true, true},
        {"31 points up on a minimised card", true, SwipeDirection::up, 31, {}, true, true},
        {"30 points up", false, SwipeDirection::up, 30, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.moveWindow(a, {100, 120});
        world.resizeWindow(a, {400, 300});
        // The window is restored and moved back each round, then minimised only when the case
        // asks, so every case starts from the same frame and state.
        world.restore(a);
        if (c.minimized) world.minimize(a);
        world.activate(mail);
        // A new controller per case carries over no saved zoom frame and no swipe sum.
        controller = makeController();
        showCards({a, b});
        hover(a);
        world.clearJournal();
        person.swipe(panelNumber(), card(a), c.direction, c.distance);
        auto writes = actions();
        // Process-manager lines are dropped, since a restore may look up the front process. Only
        // the window writes are compared.
        std::erase_if(writes, [](const std::string& line) { return line.starts_with("process"); });
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(controller->hasPendingRefresh(), c.refresh);
        // The sum is zero after every gesture, whether it acted or not.
        EXPECT_EQ(controller->accumulatedSwipeDeltaY(), 0);
        EXPECT_EQ(minimized(a), c.minimizedAfter);
        controller->hide();
        runtime.advance(2s);
    }
}

TEST_F(CardActionsTest, GesturesThatDoNotActLeaveTheWindowAlone) {
    struct Case {
        std::string name;
        std::function<void()> gesture;
    };
    auto scroll = [&](double delta, appkit::NSEventPhase phase, bool precise = true) {
        world.input().scrollWheel(
            {.deltaY = delta, .phase = phase, .hasPreciseScrollingDeltas = precise});
        runtime.runUntilIdle();
    };
    // Each gesture would pass 30 points if counted. Ten wheel steps of 10 make 100. Forty
    // imprecise points are ignored. A cancel drops the sum before the end arrives. Two separate
    // 20-point gestures do not add up across gestures. Stationary and may-begin deltas are not
    // counted.
    const std::vector<Case> cases = {
        {"a mouse wheel",
         [&] {
             for (int i = 0; i < 10; ++i) scroll(-10, appkit::NSEventPhaseNone, false);
         }},
        {"phases without precise deltas",
         [&] {
             scroll(0, appkit::NSEventPhaseBegan, false);
             scroll(-40, appkit::NSEventPhaseChanged, false);
             scroll(0, appkit::NSEventPhaseEnded, false);
         }},
        {"cancelled",
         [&] {
             scroll(0, appkit::NSEventPhaseBegan);
             scroll(-40, appkit::NSEventPhaseChanged);
             scroll(0, appkit::NSEventPhaseCancelled);
             scroll(0, appkit::NSEventPhaseEnded);
         }},
        {"two gestures of 20 points",
         [&] {
             person.swipe(panelNumber(), card(a), SwipeDirection::up, 20);
             person.swipe(panelNumber(), card(a), SwipeDirection::up, 20);
         }},
        {"stationary and momentum phases",
         [&] {
             scroll(0, appkit::NSEventPhaseBegan);
             scroll(-40, appkit::NSEventPhaseStationary);
             scroll(-40, appkit::NSEventPhaseMayBegin);
             scroll(0, appkit::NSEventPhaseEnded);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller = makeController();
        showCards({a, b});
        hover(a);
        world.clearJournal();
        c.gesture();
        EXPECT_TRUE(actions().empty());
        EXPECT_FALSE(controller->hasPendingRefresh());
        EXPECT_FALSE(minimized(a));
        controller->hide();
        runtime.advance(2s);
    }
}

TEST_F(CardActionsTest, ASwipeWithNoCardUnderThePointerDoesNothing) {
    showCards({a, b});
    world.clearJournal();
    // 120 points over the header would act if over a card. With no card under the pointer, nothing
    // is counted or done.
    person.swipe(panelNumber(), "panel.header", SwipeDirection::up, 120);
    EXPECT_TRUE(actions().empty());
    EXPECT_FALSE(controller->hasPendingRefresh());
    EXPECT_EQ(controller->accumulatedSwipeDeltaY(), 0);
}

TEST_F(CardActionsTest, EveryScrollEventIsPassedOnToTheViews) {
    showCards({a, b});
    hover(a);
    int seen = 0;
    // This monitor is installed after the panel's. Its count would fall if the panel's handler
    // swallowed any scroll event instead of passing it on.
    const auto after = appkit::NSEvent::addLocalMonitorForEventsMatchingMask(
        appkit::NSEventMaskScrollWheel, [&](const appkit::NSEvent& event) {
            ++seen;
            return std::optional<appkit::NSEvent>(event);
        });
    person.swipe(panelNumber(), card(a), SwipeDirection::up, 20);   // no action
    person.swipe(panelNumber(), card(a), SwipeDirection::up, 120);  // minimises
    world.input().scrollWheel({.deltaY = -3});                      // a mouse wheel
    runtime.runUntilIdle();
    // The count covers every event of both swipes plus the single wheel event. The 120-point swipe
    // still minimises while its events pass through.
    EXPECT_EQ(seen, 13);
    EXPECT_TRUE(minimized(a));
    appkit::NSEvent::removeMonitor(after);
}

TEST_F(CardActionsTest, AShowOverAShownPanelCountsAGestureOnce) {
    showCards({a, b});
    showCards({a, b});
    hover(a);
    // Showing twice leaves one local monitor, not two.
    EXPECT_EQ(appkit::events::installedMonitorCount(appkit::events::Route::local), 1u);
    world.clearJournal();
    person.swipe(panelNumber(), card(a), SwipeDirection::up, 20);  // 40 if counted twice
    EXPECT_TRUE(actions().empty());
    EXPECT_FALSE(minimized(a));
}

TEST_F(CardActionsTest, HideMidGestureClearsTheSumAndLaterEventsDoNothing) {
    showCards({a, b});
    hover(a);
    // A zero-length rest puts the pointer over the card before the raw scroll events are sent.
    ASSERT_TRUE(person.rest(panelNumber(), card(a), 0ms));
    world.input().scrollWheel(
        {.phase = appkit::NSEventPhaseBegan, .hasPreciseScrollingDeltas = true});
    world.input().scrollWheel(
        {.deltaY = -25, .phase = appkit::NSEventPhaseChanged, .hasPreciseScrollingDeltas = true});
    runtime.runUntilIdle();
    EXPECT_EQ(controller->accumulatedSwipeDeltaY(), -25);
    controller->hide();
    // Hiding clears the sum at once, without waiting for the gesture's end.
    EXPECT_EQ(controller->accumulatedSwipeDeltaY(), 0);
    world.clearJournal();
    world.input().scrollWheel(
        {.deltaY = -25, .phase = appkit::NSEventPhaseChanged, .hasPreciseScrollingDeltas = true});
    world.input().scrollWheel(
        {.phase = appkit::NSEventPhaseEnded, .hasPreciseScrollingDeltas = true});
    // The changed and ended events after the hide add nothing and act on nothing.
    runtime.runUntilIdle();
    EXPECT_EQ(controller->accumulatedSwipeDeltaY(), 0);
    EXPECT_TRUE(actions().empty());
}

TEST_F(CardActionsTest, WithoutAGroupShownTheHandlerKeepsNoSum) {
    const auto changed = appkit::NSEvent::scrollWheel(
        {0, 0},
        {.deltaY = -40, .phase = appkit::NSEventPhaseChanged, .hasPreciseScrollingDeltas = true});
    // The handler is called directly, with no monitor and no group shown, and keeps no sum.
    controller->handleScrollEvent(changed);
    EXPECT_EQ(controller->accumulatedSwipeDeltaY(), 0);
}

TEST_F(CardActionsTest, AChangedPhaseEventThroughTheMonitorAllocatesNothing) {
    showCards({a, b});
    hover(a);
    const auto changed = appkit::NSEvent::scrollWheel(
        {0, 0},
        {.deltaY = -2, .phase = appkit::NSEventPhaseChanged, .hasPreciseScrollingDeltas = true});
    {
        testsupport::AllocationScope scope;
        // deliver() returns 1 here, the one monitor reached. The scope counts allocations made
        // while the event goes through it.
        EXPECT_EQ(appkit::events::deliver(changed, appkit::events::Route::local), 1u);
        EXPECT_EQ(scope.count(), 0u);
    }
    // The event still counts toward the sum.
    EXPECT_EQ(controller->accumulatedSwipeDeltaY(), -2);
}

}  // namespace
