/*
 * Checks the functions that edit a window set in place: how an edit finds its window, first by
 * window number and then by accessibility element, what minimising, a geometry change, a touch and
 * hiding change or keep in each record, and how the full-screen flag and display are chosen from
 * what was read. Table cases rebuild the set for each row so rows do not affect each other. The
 * geometry cases need displays, so they use a desktop fixture whose simulated machine answers the
 * display query.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cf/Image.h"
#include "tests/support/DesktopFixture.h"
#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/tracking/WindowSetEdits.h"

namespace cg = platform::cg;
namespace rt = platform::runtime;
using testsupport::makeRecord;
using vexilo::WindowRef;
using vexilo::WindowSet;

namespace {

// A fixed instant five hours after the manual clock's start, distinct from a record's default
// interaction time, as the touch test checks.
const rt::Date kNow = rt::ManualClock::defaultStartDate() + std::chrono::hours(5);

platform::ax::AXUIElementRef element(pid_t pid, std::uint64_t object) {
    // The cases rely on a record's element matching the element with the same pid and an object
    // number equal to its id; 999 matches none.
    return platform::ax::AXUIElement::make(pid, object);
}

const vexilo::CapturedWindow& only(const WindowSet& set, cg::CGWindowID id) {
    const auto* found = vexilo::firstWindowWithID(set, id);
    EXPECT_NE(found, nullptr);
    return *found;
}

TEST(WindowSetEdits, AnEditFindsItsWindowByNumberThenByElementAndOtherwiseChangesNothing) {
    struct Case {
        const char* name;
        WindowRef ref;
        // Each edit leaves the set size unchanged, so a failed lookup adds nothing.
        std::optional<cg::CGWindowID> minimised;  // the record that ends minimised, if any
    };
    const std::vector<Case> cases = {
        {"by window number", {11, element(7, 999)}, 11},
        {"number unknown, element known", {55, element(7, 12)}, 12},
        {"no number, element known", {std::nullopt, element(7, 12)}, 12},
        {"neither known", {55, element(7, 999)}, std::nullopt},
        {"no number, no element", {std::nullopt, nullptr}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSet set = {makeRecord({.id = 11, .pid = 7}), makeRecord({.id = 12, .pid = 7})};
        vexilo::setMinimizedInSet(set, c.ref, true);
        ASSERT_EQ(set.size(), 2u);
        for (cg::CGWindowID id : {11u, 12u}) {
            EXPECT_EQ(only(set, id).isMinimized(), c.minimised == id) << "window " << id;
        }
    }
}

TEST(WindowSetEdits, MinimisingKeepsThePreviewAndTheInteractionTimeWhileAGeometryEditStampsIt) {
    const rt::Date earlier = kNow - std::chrono::hours(1);
    auto record = makeRecord({.id = 11, .pid = 7, .lastInteraction = earlier});
    const auto image = platform::cf::Image::filled(4, 4, {});
    record.setCachedPreview(image);
    record.setPreviewTimestamp(earlier);
    WindowSet set = {record};

    // Minimising keeps the cached preview and does not stamp the interaction time.
    vexilo::setMinimizedInSet(set, {11, nullptr}, true);
    EXPECT_EQ(only(set, 11).cachedPreview(), image);
    EXPECT_EQ(only(set, 11).lastInteractionTime(), earlier);

    // A geometry edit with full screen unknown keeps the minimised flag, the preview and its
    // timestamp, and stamps the interaction time with the given instant.
    vexilo::setGeometryInSet(set, {11, nullptr}, std::nullopt, cg::CGRectMake(5, 6, 300, 200),
                             kNow);
    const auto& moved = only(set, 11);
    EXPECT_EQ(moved.lastInteractionTime(), kNow);
    EXPECT_EQ(moved.cachedPreview(), image);
    EXPECT_EQ(moved.previewTimestamp(), earlier);
    EXPECT_TRUE(moved.isMinimized());
    EXPECT_TRUE(cg::CGRectEqualToRect(moved.bounds(), cg::CGRectMake(5, 6, 300, 200)));
}

// Displays are asked of the simulated machine.
class GeometryEditTest : public testsupport::DesktopFixture {};

TEST_F(GeometryEditTest, FullScreenAndDisplayFollowWhatWasReadAndAFrameOnNoDisplayKeepsTheOld) {
    // Two side-by-side displays, 0 to 1000 and 1000 to 2000 wide, which the cases expect as
    // display 1 and display 2.
    world.displays().setDisplays(
        {cg::CGRectMake(0, 0, 1000, 800), cg::CGRectMake(1000, 0, 1000, 800)});
    struct Case {
        const char* name;
        std::optional<bool> fullScreen;
        cg::CGRect frame;
        bool expectedFullScreen;
        std::optional<vexilo::DisplayID> expectedDisplay;
    };
    const std::vector<Case> cases = {
        {"full screen unknown keeps it", std::nullopt, cg::CGRectMake(10, 10, 200, 200), true, 1},
        {"full screen read as false", false, cg::CGRectMake(10, 10, 200, 200), false, 1},
        {"moved to the second display", true, cg::CGRectMake(1200, 10, 200, 200), true, 2},
        {"a frame on no display keeps the display", true, cg::CGRectMake(5000, 5000, 20, 20), true,
         9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fields = makeRecord({.id = 11, .pid = 7}).fields();
        // Every row starts from full screen and display 9, so a kept value is seen as true or 9.
        fields.isFullscreen = true;
        fields.owningDisplayID = 9;
        WindowSet set = {vexilo::CapturedWindow(fields)};
        vexilo::setGeometryInSet(set, {11, nullptr}, c.fullScreen, c.frame, kNow);
        EXPECT_EQ(only(set, 11).isFullscreen(), c.expectedFullScreen);
        EXPECT_EQ(only(set, 11).owningDisplayID(), c.expectedDisplay);
    }
}

TEST(WindowSetEdits, TouchStampsOnlyAStoredWindowAndHidingMarksEveryRecord) {
    WindowSet set = {makeRecord({.id = 11, .pid = 7}), makeRecord({.id = 12, .pid = 7})};
    // Touching a window number not stored returns nothing and changes no record.
    EXPECT_FALSE(vexilo::touchWindowInSet(set, 99, kNow));
    const auto touched = vexilo::touchWindowInSet(set, 12, kNow);
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->lastInteractionTime(), kNow);
    EXPECT_EQ(only(set, 12).lastInteractionTime(), kNow);
    // Only the touched window gets the new time.
    EXPECT_NE(only(set, 11).lastInteractionTime(), kNow);

    // Hiding the owner marks every record in the set, with no window lookup.
    vexilo::windowsWithOwnerHidden(set, true);
    EXPECT_TRUE(only(set, 11).isOwnerHidden());
    EXPECT_TRUE(only(set, 12).isOwnerHidden());
}

}  // namespace
