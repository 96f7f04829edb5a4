/*
 * Tests how WindowTracker handles accessibility events on TrackerFixture's simulated desktop. Each
 * event is posted to the tracker's accessibility queue and the runtime runs until idle, as the
 * subscription would; most updates land only once runtime.advance passes the tracker's wait, and
 * events within 300 ms share one wait. Results are read from stored records, from the change
 * events takeEvents drains, and from the log. Cases cover the wake cool-down, title, geometry,
 * minimise and focus updates, events of ended processes, the order of discovery and activation,
 * and notification banners.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ax/AX.h"
#include "tests/support/LogCapture.h"
#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/tracking/WindowTracker.h"

namespace rt = platform::runtime;
namespace ax = platform::ax;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vexilo::AccessibilityEvent;
using Kind = vexilo::AccessibilityEvent::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class AccessibilityRouterTest : public testsupport::TrackerFixture {
  protected:
    // Members are built before this body, so Mail and its windows exist when tracking starts;
    // takeEvents drops the events that start produced.
    AccessibilityRouterTest() {
        track(mail);
        takeEvents();
    }
    // Hands the event to the router on the accessibility queue, as the subscription does.
    void deliver(Kind kind, ax::AXUIElementRef element, std::optional<pid_t> pid = {}) {
        // The pid defaults to Mail's; runUntilIdle lets the queued handler finish before deliver
        // returns.
        tracker->axQueue().async([tracker = tracker, kind, element, pid = pid.value_or(mail)] {
            tracker->handleAccessibilityEvent(AccessibilityEvent(kind, element), pid);
        });
        runtime.runUntilIdle();
    }
    void deliver(Kind kind, CGWindowID id) { deliver(kind, world.windowElement(id)); }
    // Each event the cool-down drops writes one line with this prefix.
    std::size_t suppressedLines() const {
        return log.linesStartingWith("Suppressing AX event during wake cooldown").size();
    }

    testsupport::LogCapture log;
    pid_t finder = world.launchApp(sim::AppDescription::finder());
    CGWindowID desktop = world.openWindow(finder, {.title = "Desktop"});
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(
        mail, {.title = "Inbox", .frame = platform::cg::CGRectMake(100, 100, 800, 600)});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
};

TEST_F(AccessibilityRouterTest, TheWakeCooldownDropsOnlyTheCostlyEventsUntilItsDeadline) {
    struct Case {
        Kind kind;
        bool dropped;
    };
    // Creation, resize, move and reveal are dropped during the cool-down; every other kind still
    // passes.
    const std::vector<Case> cases = {
        {Kind::windowCreated, true},       {Kind::windowDestroyed, false},
        {Kind::windowMinimized, false},    {Kind::windowRestored, false},
        {Kind::windowFocused, false},      {Kind::windowResized, true},
        {Kind::windowMoved, true},         {Kind::titleChanged, false},
        {Kind::mainWindowChanged, false},  {Kind::applicationHidden, false},
        {Kind::applicationRevealed, true},
    };
    tracker->startTracking();
    runtime.advance(5s);
    // The canary probes the Finder: while it hangs the recovery keeps the cool-down.
    tracker->handleSystemWake();
    world.unresponsive().set(true, finder);
    const auto deadline = *tracker->wakeCooldownUntil();
    // Suppressing drafts checks that none of the events, dropped or passed, lifts a suppression.
    tracker->repository()->suppressWindow(drafts, mail);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(vexilo::toString(c.kind)));
        log.clear();
        deliver(c.kind, inbox);
        EXPECT_EQ(suppressedLines(), c.dropped ? 1u : 0u);
    }
    EXPECT_TRUE(tracker->repository()->isSuppressed(drafts, mail));
    // At the deadline the cool-down is over, so the same events log nothing.
    runtime.advanceTo(deadline);
    log.clear();
    for (const auto& c : cases) deliver(c.kind, inbox);
    EXPECT_EQ(suppressedLines(), 0u);
}

TEST_F(AccessibilityRouterTest, ATitleChangeReachesTheStoreOnlyForAWindowWithATitle) {
    struct Case {
        const char* name;
        std::function<ax::AXUIElementRef()> element;
        std::optional<std::string> worldTitle;
        std::optional<std::string> stored;
    };
    // A button's change is ignored and a window without a title keeps the stored one; an empty
    // title still counts and replaces it.
    const std::vector<Case> cases = {
        {"a button", [this] { return world.closeButtonElement(inbox); }, "Renamed", "Inbox"},
        {"a window without a title", [this] { return world.windowElement(inbox); }, std::nullopt,
         "Inbox"},
        {"an empty title", [this] { return world.windowElement(inbox); }, "", ""},
        {"a new title", [this] { return world.windowElement(inbox); }, "Renamed", "Renamed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with world and store both holding Inbox and no pending events.
        world.setTitle(inbox, "Inbox");
        tracker->updateTitle(mail, {inbox, nullptr}, "Inbox");
        takeEvents();
        world.setTitle(inbox, c.worldTitle);
        deliver(Kind::titleChanged, c.element());
        runtime.advance(1s);
        EXPECT_EQ(stored(inbox)->title(), c.stored);
    }
}

TEST_F(AccessibilityRouterTest, AMoveOrResizeNeedsPositionAndSizeAndReadsFullScreenAsItCan) {
    struct Case {
        const char* name;
        std::string failing;  // an attribute that fails
        ax::AXError error;
        bool moved;
        bool fullScreen;
    };
    // Each case starts at x 100 with the flag true. An unreadable position changes nothing; a
    // full-screen read that cannot complete still takes the move and keeps the stored flag; an
    // unsupported one reads as not full screen.
    const std::vector<Case> cases = {
        {"position unreadable", "AXPosition", ax::kAXErrorCannotComplete, false, true},
        {"full screen cannot complete", "AXFullScreen", ax::kAXErrorCannotComplete, true, true},
        {"full screen absent", "AXFullScreen", ax::kAXErrorAttributeUnsupported, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tracker->updateGeometry(mail, {inbox, nullptr}, true,
                                platform::cg::CGRectMake(100, 100, 800, 600));
        const auto element = world.windowElement(inbox);
        world.moveWindow(inbox, {300, 200});
        world.accessibility().failAttribute(element, c.failing, c.error);
        deliver(Kind::windowMoved, element);
        runtime.advance(1s);
        // Clearing the failure and moving back lets the next case start from the same state.
        world.accessibility().clearOverride(element, c.failing);
        EXPECT_EQ(stored(inbox)->bounds().origin.x, c.moved ? 300 : 100);
        EXPECT_EQ(stored(inbox)->isFullscreen(), c.fullScreen);
        world.moveWindow(inbox, {100, 100});
    }
}

// Moves 50 ms apart span 250 ms, inside the 300 ms window: nothing arrives until the wait ends,
// then five change events, and x is the last move's 100 + 5 × 10 = 150.
TEST_F(AccessibilityRouterTest, FiveMovesWithin300msCostOneWaitAndEndWithTheLastFrame) {
    for (int i = 1; i <= 5; ++i) {
        world.moveWindow(inbox, {100.0 + i * 10, 100});
        deliver(Kind::windowMoved, inbox);
        runtime.advance(50ms);
    }
    EXPECT_THAT(takeEvents(), IsEmpty());
    runtime.advance(1s);
    EXPECT_EQ(takeEvents().size(), 5u);
    EXPECT_EQ(stored(inbox)->bounds().origin.x, 150);
}

TEST_F(AccessibilityRouterTest, AMinimisedWindowIsFoundByItsElementWhenItHasNoNumber) {
    const auto element = world.windowElement(inbox);
    // Without a window number, the router matches the element against stored records, so inbox's
    // minimise still arrives as one change.
    world.accessibility().failAttribute(element, "_AXUIElementGetWindow", ax::kAXErrorFailure);
    deliver(Kind::windowMinimized, element);
    runtime.advance(1s);
    EXPECT_TRUE(stored(inbox)->isMinimized());
    EXPECT_THAT(takeEvents(), ElementsAre("changed " + std::to_string(inbox)));

    // A window opened after tracking began has no record, so its minimise gives no event.
    const CGWindowID unknown = world.openWindow(mail, {.title = "Unknown"});
    const auto other = world.windowElement(unknown);
    world.accessibility().failAttribute(other, "_AXUIElementGetWindow", ax::kAXErrorFailure);
    deliver(Kind::windowMinimized, other);
    runtime.advance(1s);
    EXPECT_THAT(takeEvents(), IsEmpty());
}

TEST_F(AccessibilityRouterTest, FocusStampsAStoredWindowAtOnceAndEachStampIsNewer) {
    // Focus on a window with no record gives nothing; a stored window is stamped within deliver,
    // before any advance.
    deliver(Kind::windowFocused, world.openWindow(mail, {.title = "Unknown"}));
    EXPECT_THAT(takeEvents(), IsEmpty());
    deliver(Kind::windowFocused, inbox);
    const auto first = stored(inbox)->lastInteractionTime();
    runtime.advance(1s);
    deliver(Kind::mainWindowChanged, inbox);
    EXPECT_GT(stored(inbox)->lastInteractionTime(), first);
    EXPECT_THAT(takeEvents(), ElementsAre("changed " + std::to_string(inbox),
                                          "changed " + std::to_string(inbox)));
}

TEST_F(AccessibilityRouterTest, AnEventOfAProcessThatEndedIsDroppedSilently) {
    // An event from a process that quit, even with a null element, writes no log and no event.
    world.quit(mail);
    log.clear();
    deliver(Kind::applicationHidden, nullptr);
    runtime.advance(1s);
    EXPECT_THAT(log.lines, IsEmpty());
    EXPECT_THAT(takeEvents(), IsEmpty());
}

TEST_F(AccessibilityRouterTest, ANewWindowAndAnActivationShareOneWaitAndRunInArrivalOrder) {
    const CGWindowID compose = world.openWindow(mail, {.title = "Compose"});
    deliver(Kind::windowCreated, compose);
    // The activation arrives before the wait ends; clearing the log keeps only lines from the
    // wait, where discovery runs before tracking, in arrival order.
    tracker->handleApplicationActivated(appOf(mail));
    log.clear();
    runtime.advance(1s);
    std::vector<std::string> order;
    for (const auto& entry : log.entries) {
        if (entry.message.starts_with("New windows discovered") ||
            entry.message.starts_with("Tracking application")) {
            order.push_back(entry.message);
        }
    }
    EXPECT_THAT(order, ElementsAre("New windows discovered", "Tracking application"));
    EXPECT_THAT(takeEvents(), ElementsAre("appeared " + std::to_string(compose)));
}

TEST_F(AccessibilityRouterTest, ThreeBannersWithin300msGiveOneWaitThenThreeBannerEvents) {
    world.notificationCenter().launch();
    tracker->startTracking();
    runtime.advance(5s);
    takeEvents();
    // Banners 150 ms apart all fall within 300 ms, share one wait and give three banner events
    // once it ends.
    for (int i = 0; i < 3; ++i) {
        world.notificationCenter().showBanner("Banner " + std::to_string(i));
        runtime.advance(150ms);
    }
    EXPECT_THAT(takeEvents(), IsEmpty());
    runtime.advance(1s);
    EXPECT_THAT(takeEvents(), ElementsAre("banner", "banner", "banner"));
}

}  // namespace
