/*
 * Tests the watcher that looks up the Stage Manager tile under the pointer while the pointer is in
 * a band along a screen's edges, and hands the group to the monitor. HoverFixture supplies the
 * simulated desktop and tiles, the monitor that owns the watcher, moveTo, the hit-test count and
 * the reported lines. The tests move the pointer, hold or release the worker executor and advance
 * virtual time, then count hit tests and read the reports. The last two tests cover the cached
 * Stage Manager preference.
 */
#include <gtest/gtest.h>

#include "app/stage/StageGroupHoverWatcher.h"
#include "app/stage/StageManagerState.h"
#include "platform/cf/CF.h"
#include "platform/runtime/Executor.h"
#include "tests/app/stage/HoverFixture.h"

namespace vistrel::testing {
namespace {

namespace cf = platform::cf;
using platform::cg::CGRectMake;

// The watcher is reached through the monitor, so each test exercises the same instance the
// monitor's event handling uses.
class StageGroupHoverWatcherTest : public HoverFixture {
  protected:
    // Starting the monitor in the constructor installs its event monitors before any test body
    // moves the pointer.
    StageGroupHoverWatcherTest() { monitor->start(); }
    StageGroupHoverWatcher& watcher() { return monitor->stageWatcher(); }
};

TEST_F(StageGroupHoverWatcherTest, TheBandIs260PointsAlongBothEdgesOfTheChosenScreen) {
    struct Case {
        const char* name;
        std::vector<CGRect> displays;
        std::optional<std::size_t> mainScreen;
        CGPoint point;  // global, top-left
        bool inside;
    };
    // On the 1512-point screen the left band ends at x 260 and the right band starts at 1512 - 260
    // = 1252, both included. On a 500-point screen the bands 0..260 and 240..500 overlap, so every
    // point is inside.
    const CGRect wide = CGRectMake(0, 0, 1512, 982);
    const Case cases[] = {
        {"exactly 260 points from the left edge", {wide}, 0, {260, 500}, true},
        {"one point further in from the left", {wide}, 0, {261, 500}, false},
        {"exactly 260 points from the right edge", {wide}, 0, {1252, 500}, true},
        {"one point further in from the right", {wide}, 0, {1251, 500}, false},
        {"the whole height counts", {wide}, 0, {10, 981}, true},
        {"a screen narrower than 520 points is all band",
         {CGRectMake(0, 0, 500, 400)},
         0,
         {250, 200},
         true},
        {"the second screen's own edges",
         {wide, CGRectMake(1512, 0, 1000, 982)},
         0,
         {1512 + 300, 500},
         false},
        {"the second screen's left band",
         {wide, CGRectMake(1512, 0, 1000, 982)},
         0,
         {1512 + 200, 500},
         true},
        {"a point on no screen is judged by the main screen", {wide}, 0, {-400, 500}, true},
        {"a point on no screen past the main screen's middle", {wide}, 0, {700, 2000}, false},
        {"no main screen and a point on no screen", {wide}, std::nullopt, {-400, 500}, false},
        {"no screen at all", {}, std::nullopt, {10, 10}, false},
    };
    // Each case replaces the displays and the main screen, so no case depends on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.displays().setDisplays(c.displays);
        world.displays().setMainScreen(c.mainScreen);
        EXPECT_EQ(isInStageStripZone(c.point), c.inside);
    }
}

// The group carries the tile's frame and its ids in the order the hit test gives them, drafts
// before inbox. The single report carries the ids in that order.
TEST_F(StageGroupHoverWatcherTest, RestingOnATileReportsItsGroupOnce) {
    const auto mailTile = tile(mail);
    moveTo(centre(mailTile.frame));
    ASSERT_TRUE(watcher().lastGroup());
    EXPECT_EQ(watcher().lastGroup()->frame, mailTile.frame);
    EXPECT_EQ(watcher().lastGroup()->windowIDs, (std::vector<std::uint32_t>{drafts, inbox}));
    runtime.advance(1s);
    EXPECT_EQ(reports, std::vector<std::string>{"hovered 1002,1001 @100"});
    // Moving inside the tile found starts no lookup, however long the pointer moves there.
    const int before = hitTests();
    // Fifty moves 20 ms apart span a full second, far past the lookup throttle. Only the
    // remembered tile frame keeps these moves from looking up.
    for (int i = 0; i < 50; ++i) {
        moveTo({mailTile.frame.origin.x + 1 + i, mailTile.frame.origin.y + 5});
        runtime.advance(20ms);
    }
    EXPECT_EQ(hitTests(), before);
    EXPECT_EQ(reports.size(), 1u);
}

// Holding the global executor keeps the first hit test pending. The ten moves made during the hold
// start no second lookup, so the count after the release is one.
TEST_F(StageGroupHoverWatcherTest, LookupsAreThrottledAndNeverRunTwiceAtOnce) {
    // Inside the band, below the tiles: every hit test finds nothing, so each move may look up.
    runtime.hold(platform::runtime::globalExecutor());
    moveTo({100, 700});
    EXPECT_TRUE(watcher().isLookingUp());
    for (int i = 0; i < 10; ++i) {
        runtime.advance(100ms);
        moveTo({100, 701.0 + i});
    }
    EXPECT_EQ(hitTests(), 0) << "the worker is held";
    runtime.release(platform::runtime::globalExecutor());
    runtime.runUntilIdle();
    EXPECT_EQ(hitTests(), 1) << "one lookup ran while the first one was pending";
    EXPECT_FALSE(watcher().isLookingUp());

    // The throttle: a move 0.05 seconds after the last start starts nothing, one 0.08 later does.
    runtime.advance(1s);
    moveTo({100, 720});
    runtime.advance(50ms);
    moveTo({100, 721});
    EXPECT_EQ(hitTests(), 2);
    runtime.advance(30ms);
    moveTo({100, 722});
    EXPECT_EQ(hitTests(), 3);
}

// Over 1000 moves 1 ms apart, an 80 ms throttle allows a start at 0, 80, up to 960 ms, which is 13
// starts. The lower bound of 12 leaves room for one start fewer.
TEST_F(StageGroupHoverWatcherTest, AThousandMovesASecondStartAtMostThirteenHitTests) {
    int started = 0;
    int overlapping = 0;
    for (int i = 0; i < 1000; ++i) {
        // busy is read before the move, so a hit test started while another was pending counts as
        // overlapping.
        const bool busy = watcher().isLookingUp();
        const int before = hitTests();
        // x stays between 50 and 149, inside the left band. runUntilIdle then lets any started
        // lookup finish before the next move.
        world.input().movePointer({50.0 + i % 100, 600.0 + i % 300});
        runtime.runUntilIdle();
        if (busy && hitTests() > before) ++overlapping;
        started += hitTests() - before;
        runtime.advance(1ms);
    }
    EXPECT_LE(started, 13);
    EXPECT_GE(started, 12);
    EXPECT_EQ(overlapping, 0);
}

// The hit test is held while the pointer leaves the tile.
TEST_F(StageGroupHoverWatcherTest, APointerThatLeftTheTileDuringTheHitTestReportsNothing) {
    runtime.hold(platform::runtime::globalExecutor());
    moveTo(centre(tile(mail).frame));
    // setPointer changes the position without delivering a move. The missing report therefore
    // shows that the answer is checked against where the pointer is when the answer arrives.
    world.input().setPointer({700, 500});  // gone before the answer came
    runtime.release(platform::runtime::globalExecutor());
    runtime.advance(1s);
    EXPECT_EQ(hitTests(), 1);
    EXPECT_FALSE(watcher().lastGroup());
    EXPECT_TRUE(reports.empty());
}

// Moving straight from one tile to the next inside the band produces no end report between them.
// Notes is reported after its own hover delay.
TEST_F(StageGroupHoverWatcherTest, LeavingTheTileWithinTheBandEndsTheHoverAndLooksAgain) {
    moveTo(centre(tile(mail).frame));
    runtime.advance(200ms);
    moveTo(centre(tile(notes).frame));
    // The key changes on the move itself, before any timer fires.
    EXPECT_EQ(monitor->lastHoveredStageKey(), "1003") << "the next tile is armed at once";
    runtime.advance(1s);
    EXPECT_EQ(reports, (std::vector<std::string>{"hovered 1002,1001 @100", "hovered 1003 @300"}));
}

// Turning the setting off makes the next move drop the remembered group and key and report an end.
// Later moves over tiles start no hit test.
TEST_F(StageGroupHoverWatcherTest, WithTheSettingOffNothingIsLookedUpAndTheTileIsDropped) {
    moveTo(centre(tile(mail).frame));
    runtime.advance(200ms);
    ASSERT_TRUE(watcher().lastGroup());
    const int before = hitTests();
    // The setting is read on the next move, which is why the same tile is moved onto again.
    settings.setPreviewStageManagerGroups(false);
    moveTo(centre(tile(mail).frame));
    EXPECT_FALSE(watcher().lastGroup());
    EXPECT_EQ(monitor->lastHoveredStageKey(), std::nullopt);
    runtime.advance(1s);
    moveTo(centre(tile(notes).frame));
    runtime.advance(1s);
    EXPECT_EQ(hitTests(), before);
    EXPECT_EQ(reports, (std::vector<std::string>{"hovered 1002,1001 @100", "ended @400"}));
}

// With Stage Manager off, even a point in the band and over the strip area starts no hit test.
TEST_F(StageGroupHoverWatcherTest, WithStageManagerOffNothingIsLookedUp) {
    world.stageManager().setEnabled(false);
    moveTo({100, 150});
    runtime.advance(1s);
    EXPECT_EQ(hitTests(), 0);
    EXPECT_TRUE(reports.empty());
}

// The preference is read at most once every 2 seconds, on the continuous clock.
TEST_F(StageGroupHoverWatcherTest, TheStageManagerStateIsCachedForTwoSeconds) {
    // The cache is primed with false. Setting the preference to true is then not seen until the
    // cache expires.
    world.preferences().set("com.apple.WindowManager", "GloballyEnabled", cf::booleanFalse());
    const int reads = world.preferences().reads();
    EXPECT_FALSE(isStageManagerEnabled());
    world.preferences().set("com.apple.WindowManager", "GloballyEnabled", cf::booleanTrue());
    runtime.advance(2s - 1ns);
    EXPECT_FALSE(isStageManagerEnabled()) << "the cached answer";
    EXPECT_EQ(world.preferences().reads(), reads + 1);
    // Setting the date back an hour leaves the continuous clock alone. One more nanosecond
    // therefore reaches the 2 s mark and triggers a fresh read.
    runtime.clock().setDate(runtime.clock().date() - std::chrono::hours(1));
    runtime.advance(1ns);
    EXPECT_TRUE(isStageManagerEnabled()) << "a wall clock set back does not freeze the answer";
    EXPECT_EQ(world.preferences().reads(), reads + 2);
    // Every read is paired with one synchronization, so the two counts match.
    EXPECT_EQ(world.preferences().synchronizations(), reads + 2);
}

// A number counts as true unless it is zero. A string or an array is false even when its content
// looks true.
TEST_F(StageGroupHoverWatcherTest, TheWindowManagersPreferenceAsABoolean) {
    struct Case {
        const char* name;
        cf::TypeRef value;
        bool enabled;
    };
    // Each case advances 2 s before asking, so the answer cached by the case before has expired.
    const Case cases[] = {
        {"absent", nullptr, false},
        {"true", cf::booleanTrue(), true},
        {"false", cf::booleanFalse(), false},
        {"the number 0", cf::makeNumber(0), false},
        {"the number 1", cf::makeNumber(1), true},
        {"any other number", cf::makeNumber(-3.5), true},
        {"a string", cf::makeString("1"), false},
        {"an array", cf::makeArray({cf::booleanTrue()}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.preferences().set("com.apple.WindowManager", "GloballyEnabled", c.value);
        runtime.advance(2s);
        EXPECT_EQ(isStageManagerEnabled(), c.enabled);
    }
}

}  // namespace
}  // namespace vistrel::testing
