#include <gtest/gtest.h>

#include <cmath>

#include "app/stage/StageMouseMonitor.h"
#include "platform/appkit/EventSource.h"
#include "platform/cf/CF.h"
#include "tests/app/stage/HoverFixture.h"
#include "tests/support/AllocationCounter.h"

namespace vistrel::testing {
namespace {

namespace cf = platform::cf;
namespace events = platform::appkit::events;
using platform::cg::CGRectMake;
using platform::runtime::Duration;

class StageMouseMonitorTest : public HoverFixture {
  protected:
    StageMouseMonitorTest() { monitor->start(); }

    static StageMouseMonitor::Group group(std::vector<std::uint32_t> ids) {
        return {CGRectMake(16, 90, 156, 112), std::move(ids)};
    }
};

// The hover timer's interval comes from the raw "hoverDelay": max(0.08, delay / 4) when it is
// positive, else 0.1 seconds; an infinite delay never fires.
TEST_F(StageMouseMonitorTest, TheHoverFiresAfterTheIntervalDerivedFromTheHoverDelay) {
    struct Case {
        const char* name;
        cf::TypeRef stored;
        std::optional<Duration> interval;  // nothing: never fires
    };
    const Case cases[] = {
        {"absent", nullptr, 100ms},
        {"zero", cf::makeNumber(0.0), 100ms},
        {"negative", cf::makeNumber(-1.0), 100ms},
        {"0.2", cf::makeNumber(0.2), 80ms},
        {"0.4", cf::makeNumber(0.4), 100ms},
        {"1.0", cf::makeNumber(1.0), 250ms},
        {"2.0", cf::makeNumber(2.0), 500ms},
        {"NaN", cf::makeNumber(std::nan("")), 100ms},
        {"a string reads 0", cf::makeString("2.0"), 100ms},
        {"infinite", cf::makeNumber(HUGE_VAL), std::nullopt},
    };
    std::uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        defaults.setObject(AppSettings::Keys::hoverDelay, c.stored);
        monitor->handleHoveredGroup(group({id++}));
        if (c.interval) {
            runtime.advance(*c.interval - 1ns);
            EXPECT_TRUE(reports.empty()) << "nothing fires just before the deadline";
            runtime.advance(1ns);
            EXPECT_EQ(reports.size(), 1u);
        } else {
            runtime.advance(std::chrono::hours(24));
            EXPECT_TRUE(reports.empty());
            EXPECT_TRUE(monitor->hoverTimer()->isValid());
        }
    }
}

TEST_F(StageMouseMonitorTest, TheSameKeyDoesNotRestartTheTimerButAnotherOrderDoes) {
    monitor->handleHoveredGroup(group({12, 7, 305}));
    EXPECT_EQ(monitor->lastHoveredStageKey(), "12,7,305");
    runtime.advance(60ms);
    auto moved = group({12, 7, 305});
    moved.frame.origin.y += 30;  // the tile moved: same key, nothing new
    monitor->handleHoveredGroup(moved);
    runtime.advance(40ms);
    EXPECT_EQ(reports, std::vector<std::string>{"hovered 12,7,305 @100"});
    monitor->handleHoveredGroup(group({12, 7, 305}));
    runtime.advance(1s);
    EXPECT_EQ(reports.size(), 1u) << "a hover already reported is not reported again";

    monitor->handleHoveredGroup(group({7, 12, 305}));
    runtime.advance(1s);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"hovered 12,7,305 @100", "hovered 7,12,305 @1200"}));
}

// Across the gap: the move outside the tile clears the key and arms the hover end, which the
// panel cancels; leaving the panel afterwards ends nothing.
TEST_F(StageMouseMonitorTest, ReachingThePanelAcrossTheGapCancelsTheHoverEnd) {
    panel = CGRectMake(400, 60, 500, 300);
    moveTo(centre(tile(mail).frame));
    runtime.advance(200ms);
    moveTo({300, 150});  // the gap: outside the band
    EXPECT_EQ(monitor->lastHoveredStageKey(), std::nullopt);
    runtime.advance(100ms);
    moveTo({500, 150});  // on the panel within 0.2 seconds
    EXPECT_TRUE(monitor->isHoveringPanel());
    runtime.advance(1s);
    moveTo({700, 600});  // off the panel, away from the strip
    runtime.advance(1s);
    EXPECT_EQ(reports, std::vector<std::string>{"hovered 1002,1001 @100"});
}

// Straight onto the panel: no move was seen outside the tile, so the key stays, and the first
// move off the panel to a place outside the tile arms the hover end.
TEST_F(StageMouseMonitorTest, LeavingThePanelReachedStraightFromTheTileEndsTheHover) {
    const CGRect mailTile = tile(mail).frame;
    panel = CGRectMake(mailTile.origin.x + 100, mailTile.origin.y, 400, 300);
    moveTo({mailTile.origin.x + 50, mailTile.origin.y + 50});
    runtime.advance(200ms);
    moveTo({mailTile.origin.x + 120, mailTile.origin.y + 50});  // panel overlaps the tile
    EXPECT_EQ(monitor->lastHoveredStageKey(), "1002,1001");
    runtime.advance(1s);
    moveTo({mailTile.origin.x + 600, mailTile.origin.y + 50});
    runtime.advance(1s);
    EXPECT_EQ(reports, (std::vector<std::string>{"hovered 1002,1001 @100", "ended @1400"}));
}

TEST_F(StageMouseMonitorTest, AMoveOntoThePanelCancelsAPendingHoverButKeepsItsKey) {
    panel = CGRectMake(400, 60, 500, 300);
    moveTo(centre(tile(mail).frame));
    runtime.advance(50ms);
    moveTo({500, 150});
    runtime.advance(1s);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(monitor->lastHoveredStageKey(), "1002,1001");
}

TEST_F(StageMouseMonitorTest, AMouseDownOutsideThePanelEndsTheHoverEvenWhenNothingWasHovered) {
    world.input().setPointer({700, 500});
    world.input().mouseDown();
    runtime.runUntilIdle();
    EXPECT_EQ(reports, std::vector<std::string>{"ended @0"});

    moveTo(centre(tile(mail).frame));
    runtime.advance(200ms);
    world.input().mouseDown(sim::MouseButton::right);
    runtime.runUntilIdle();
    EXPECT_EQ(monitor->lastHoveredStageKey(), std::nullopt);
    EXPECT_FALSE(monitor->stageWatcher().lastGroup());
    EXPECT_EQ(reports.back(), "ended @200");
}

TEST_F(StageMouseMonitorTest, AMouseDownOverThePanelChangesNothing) {
    panel = CGRectMake(400, 60, 500, 300);
    moveTo(centre(tile(mail).frame));
    world.input().setPointer(
        {500, 150});  // the click's place, read from the pointer, not the event
    world.input().mouseDown(sim::MouseButton::other);
    runtime.runUntilIdle();
    EXPECT_EQ(monitor->lastHoveredStageKey(), "1002,1001");
    ASSERT_TRUE(monitor->hoverTimer());
    EXPECT_TRUE(monitor->hoverTimer()->isValid());
    EXPECT_FALSE(monitor->isHoveringPanel());
    runtime.advance(1s);
    EXPECT_EQ(reports, std::vector<std::string>{"hovered 1002,1001 @100"});
}

TEST_F(StageMouseMonitorTest, StopThenStartLeavesOneMonitorOfEachKind) {
    monitor->handleHoveredGroup(group({5}));
    monitor->stop();
    EXPECT_EQ(monitor->hoverTimer(), nullptr) << "a pending timer is gone after stop";
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 0u);
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 0u);
    EXPECT_EQ(monitor->lastHoveredStageKey(), "5") << "stop keeps the key";
    monitor->start();
    EXPECT_EQ(events::installedMonitorCount(events::Route::global), 1u);
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 1u);
    runtime.advance(1s);
    EXPECT_TRUE(reports.empty());
}

TEST_F(StageMouseMonitorTest, StartWithoutTheAccessibilityGrantInstallsNothing) {
    monitor->stop();
    world.permissions().setAccessibilityEnabled(false);
    monitor->start();
    EXPECT_EQ(reports, std::vector<std::string>{"permission error @0"});
    EXPECT_FALSE(monitor->mouseMonitor());
    EXPECT_FALSE(monitor->localMouseMonitor());
    EXPECT_EQ(events::installedMonitorCount(events::Route::local), 0u);
}

// A refused global monitor leaves the local one: moves over the application's own windows are
// still handled, moves over other applications are not seen at all.
TEST_F(StageMouseMonitorTest, WithTheGlobalMonitorRefusedOnlyOwnWindowsAreWatched) {
    monitor->stop();
    world.input().setGlobalEventMonitorsAllowed(false);
    monitor->start();
    EXPECT_EQ(reports, std::vector<std::string>{"permission error @0"});
    EXPECT_FALSE(monitor->mouseMonitor());
    EXPECT_TRUE(monitor->localMouseMonitor());

    const CGRect notesTile = tile(notes).frame;
    moveTo(centre(notesTile));  // over another application's window: unseen
    runtime.advance(1s);
    EXPECT_EQ(hitTests(), 0);

    const pid_t own = world.launchApp(
        {.name = "Vistrel 2", .policy = platform::appkit::NSApplicationActivationPolicyAccessory});
    world.setOwnApplication(own);
    world.openWindow(own, {.title = "Panel", .frame = CGRectMake(0, 0, 400, 982), .level = 3});
    moveTo(centre(notesTile));
    runtime.advance(1s);
    // Seen through the local monitor and looked up; the window, which lies over the strip,
    // is what the accessibility hit test finds there, so no tile is hovered.
    EXPECT_GT(hitTests(), 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"permission error @0"}));
}

TEST_F(StageMouseMonitorTest, ResetAndCancelClearTheHoverState) {
    moveTo(centre(tile(mail).frame));
    monitor->resetHoverState();
    EXPECT_EQ(monitor->lastHoveredStageKey(), std::nullopt);
    EXPECT_FALSE(monitor->stageWatcher().lastGroup());
    runtime.advance(1s);
    EXPECT_TRUE(reports.empty()) << "the reset cancels the pending hover without a callback";
    moveTo(centre(tile(mail).frame));  // resting on the same tile again arms a new hover
    runtime.advance(1s);
    EXPECT_EQ(reports, std::vector<std::string>{"hovered 1002,1001 @1100"});
    monitor->cancelHover();
    EXPECT_EQ(reports.back(), "ended @2000");
    EXPECT_EQ(monitor->lastHoveredStageKey(), std::nullopt);
}

// The height that flips y: the first screen at the origin, else the main screen, else none.
TEST_F(StageMouseMonitorTest, FlipToTopLeftChoosesTheScreenAtTheOrigin) {
    struct Case {
        const char* name;
        std::vector<CGRect> displays;  // global, top-left; the first one is the primary
        std::optional<std::size_t> mainScreen;
        double flippedY;  // of the point (10, 100)
    };
    const Case cases[] = {
        {"the primary screen", {CGRectMake(0, 0, 1000, 800)}, 0, 700},
        {"a later screen at the origin",
         {CGRectMake(-1000, 0, 1000, 600), CGRectMake(0, -300, 1200, 900)},
         0,
         800},
        {"no screen at the origin: the main one",
         {CGRectMake(100, 0, 800, 600), CGRectMake(900, 0, 500, 400)},
         1,
         300},
        {"no screen at the origin and no main screen",
         {CGRectMake(100, 0, 800, 600)},
         std::nullopt,
         -100},
        {"no screen at all", {}, std::nullopt, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.displays().setDisplays(c.displays);
        world.displays().setMainScreen(c.mainScreen);
        const CGPoint p = StageMouseMonitor::flipToTopLeft({10, 100});
        EXPECT_EQ(p.x, 10);
        EXPECT_EQ(p.y, c.flippedY);
    }
}

TEST_F(StageMouseMonitorTest, AMonitorThatIsGoneIgnoresItsEventsAndTimers) {
    moveTo(centre(tile(mail).frame));
    monitor.reset();
    runtime.advance(1s);
    moveTo(centre(tile(notes).frame));
    world.input().mouseDown();
    runtime.advance(1s);
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace vistrel::testing

namespace vistrel::testing {
namespace {

// A move through the global monitor, the monitor and the watcher allocates nothing when the
// pointer is away from the strip, and nothing while it stays inside the tile last found.
TEST_F(StageMouseMonitorTest, AMoveAwayFromTheStripOrInsideTheLastTileAllocatesNothing) {
    const platform::appkit::NSEvent moved(platform::appkit::NSEventTypeMouseMoved, {0, 0});
    world.input().setPointer({700, 500});
    events::deliver(moved, events::Route::global);  // the screens are read once per change
    {
        testsupport::AllocationScope scope;
        EXPECT_EQ(events::deliver(moved, events::Route::global), 1u);
        EXPECT_EQ(scope.count(), 0u) << "away from the strip";
    }
    const CGRect mailTile = tile(mail).frame;
    moveTo(centre(mailTile));
    runtime.advance(1s);
    ASSERT_EQ(reports.size(), 1u);
    world.input().setPointer({mailTile.origin.x + 3, mailTile.origin.y + 3});
    {
        testsupport::AllocationScope scope;
        events::deliver(moved, events::Route::global);
        EXPECT_EQ(scope.count(), 0u) << "inside the tile last found";
    }
    EXPECT_TRUE(monitor->stageWatcher().lastGroup());
}

}  // namespace
}  // namespace vistrel::testing
