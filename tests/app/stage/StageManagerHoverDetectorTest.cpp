/*
 * Tests StageManagerHoverDetector::groupAtPoint, which hit-tests the accessibility tree at a point
 * and returns a tile's frame and window ids. It also tests axFrame, the helper that reads an
 * element's frame. Each test plants or alters accessibility elements of the window manager or
 * another process in the simulated world, then checks whether a group comes back and with which
 * values. Two tests check the simulator itself: how the strip's tiles follow minimizing,
 * activation and the strip side, and how a hung window manager costs the messaging timeout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/stage/AXFrame.h"
#include "app/stage/StageManagerHoverDetector.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "tests/app/stage/HoverFixture.h"

namespace vistrel::testing {
namespace {

namespace ax = platform::ax;
namespace cf = platform::cf;
using platform::cg::CGRectMake;
using Group = StageManagerHoverDetector::Group;

// ids and number build AXWindowsIDs values, so a case can mix numbers with strings or give
// something that is not a list.
class StageManagerHoverDetectorTest : public HoverFixture {
  protected:
    pid_t manager() { return *world.stageManager().windowManager(); }
    static cf::TypeRef ids(std::vector<cf::TypeRef> numbers) {
        return cf::makeArray(std::move(numbers));
    }
    static cf::TypeRef number(double n) { return cf::makeNumber(n); }
};

// The tile's origin is a hit, and its origin plus its width is not. So a tile covers [x, x +
// width) across.
TEST_F(StageManagerHoverDetectorTest, ATileGivesItsFrameAndItsIdsInOrder) {
    const auto mailTile = tile(mail);
    auto found =
        StageManagerHoverDetector::groupAtPoint(mailTile.frame.origin.x, mailTile.frame.origin.y);
    ASSERT_TRUE(found) << "the minimum edges belong to the tile";
    EXPECT_EQ(*found, (Group{mailTile.frame, {drafts, inbox}}));
    EXPECT_FALSE(StageManagerHoverDetector::groupAtPoint(
        mailTile.frame.origin.x + mailTile.frame.size.width, mailTile.frame.origin.y + 1))
        << "the maximum edges do not";
}

// Only a button of the window manager with a non-empty list of numbers and a frame is a tile.
TEST_F(StageManagerHoverDetectorTest, TheHitTestAcceptsOnlyTiles) {
    // Each case plants a fresh, well-formed tile button and then spoils one attribute or one
    // reading of it.
    struct Case {
        const char* name;
        std::function<void(const ax::AXUIElementRef& tile)> change;  // applied to the tile
        std::optional<std::vector<std::uint32_t>> ids;               // nothing: no group
        std::optional<CGRect> frame = std::nullopt;                  // absent: the tile's
    };
    const CGPoint origin{0, 0};
    // An AXValue of the size type. The last case sets it as the position, to test a value of the
    // wrong kind.
    const cf::TypeRef sizeValue = [] {
        const platform::cg::CGSize s{10, 10};
        return ax::AXValueCreate(ax::kAXValueCGSizeType, &s);
    }();
    // In the last case the hit test still finds the element at its planted frame, yet the group's
    // frame starts at 0,0 with the planted 40 by 40 size.
    const Case cases[] = {
        {"a plain tile", [](auto&) {}, std::vector<std::uint32_t>{7, 9}},
        {"duplicate ids are kept",
         [&](auto& t) {
             world.accessibility().setElementAttribute(t, "AXWindowsIDs",
                                                       ids({number(4), number(4)}));
         },
         std::vector<std::uint32_t>{4, 4}},
        {"numbers out of range convert by the clamped rules",
         [&](auto& t) {
             // Traced: -5 and NaN become 0, 1e20 becomes 4294967295 (the largest 32-bit value),
             // and 12.9 truncates to 12.
             world.accessibility().setElementAttribute(
                 t, "AXWindowsIDs",
                 ids({number(-5), number(std::nan("")), number(1e20), number(12.9)}));
         },
         std::vector<std::uint32_t>{0, 0, 4294967295u, 12}},
        {"an empty list",
         [&](auto& t) { world.accessibility().setElementAttribute(t, "AXWindowsIDs", ids({})); },
         std::nullopt},
        {"a list holding a string",
         [&](auto& t) {
             world.accessibility().setElementAttribute(t, "AXWindowsIDs",
                                                       ids({number(1), cf::makeString("2")}));
         },
         std::nullopt},
        {"ids that are no list",
         [&](auto& t) { world.accessibility().setElementAttribute(t, "AXWindowsIDs", number(3)); },
         std::nullopt},
        {"ids without a value",
         [&](auto& t) { world.accessibility().setElementAttribute(t, "AXWindowsIDs", nullptr); },
         std::nullopt},
        {"reading the ids fails",
         [&](auto& t) {
             world.accessibility().failAttribute(t, "AXWindowsIDs", ax::kAXErrorCannotComplete);
         },
         std::nullopt},
        {"not a button",
         [&](auto& t) {
             world.accessibility().setElementAttribute(t, "AXRole", cf::makeString("AXGroup"));
         },
         std::nullopt},
        {"a role that is no string",
         [&](auto& t) { world.accessibility().setElementAttribute(t, "AXRole", number(1)); },
         std::nullopt},
        {"reading the role fails",
         [&](auto& t) { world.accessibility().failAttribute(t, "AXRole", ax::kAXErrorFailure); },
         std::nullopt},
        {"the process id cannot be read",
         [&](auto& t) {
             world.accessibility().failAttribute(t, "AXUIElementGetPid", ax::kAXErrorFailure);
         },
         std::nullopt},
        {"no frame",
         [&](auto& t) {
             world.accessibility().failAttribute(t, "AXPosition", ax::kAXErrorNoValue);
         },
         std::nullopt},
        {"a size that is no accessibility value",
         [&](auto& t) {
             world.accessibility().setElementAttribute(t, "AXSize", cf::makeString("big"));
         },
         std::nullopt},
        {"a position of another kind counts as the origin",
         [&](auto& t) { world.accessibility().setElementAttribute(t, "AXPosition", sizeValue); },
         std::vector<std::uint32_t>{7, 9}, CGRectMake(origin.x, origin.y, 40, 40)},
    };
    // y starts at 560 and moves down 10 per case, so each case has its own point.
    double y = 560;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGRect frame = CGRectMake(20, y, 40, 40);
        y += 10;  // each case's element lies above the earlier ones at its own place
        // Every planted button belongs to the window manager and starts with the ids 7 and 9 and
        // the case's frame.
        auto element = world.accessibility().addElement(
            manager(), {.role = "AXButton",
                        .frame = frame,
                        .attributes = {{"AXWindowsIDs", ids({number(7), number(9)})}}});
        c.change(element);
        // The point is 10 in from the left and 5 down, inside the frame as planted.
        auto found = StageManagerHoverDetector::groupAtPoint(30, frame.origin.y + 5);
        if (!c.ids) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->windowIDs, *c.ids);
            EXPECT_EQ(found->frame, c.frame.value_or(frame));
        }
        // Removing the element keeps one case's altered attributes from reaching a later hit test.
        world.accessibility().removeElement(element);
    }
}

// The first button has a tile's role and ids but belongs to Mail. Its owning process alone is what
// rejects it.
TEST_F(StageManagerHoverDetectorTest, ElementsOfOtherProcessesAndEmptyPlacesAreNoTiles) {
    world.accessibility().addElement(mail, {.role = "AXButton",
                                            .frame = CGRectMake(20, 600, 40, 40),
                                            .attributes = {{"AXWindowsIDs", ids({number(1001)})}}});
    // The point lies inside the button planted just above.
    EXPECT_FALSE(StageManagerHoverDetector::groupAtPoint(30, 610)) << "a button of another process";
    EXPECT_FALSE(StageManagerHoverDetector::groupAtPoint(700, 400)) << "a window";
    EXPECT_FALSE(StageManagerHoverDetector::groupAtPoint(1400, 950)) << "nothing there";
    EXPECT_FALSE(StageManagerHoverDetector::groupAtPoint(1e40, -1e40)) << "far off any screen";
}

// With the system-wide messaging timeout at 2 s and the manager hung, the lookup waits exactly
// that long in virtual time and then gives no group.
TEST_F(StageManagerHoverDetectorTest, AWindowManagerThatDoesNotAnswerGivesNothing) {
    ax::AXUIElementSetMessagingTimeout(ax::AXUIElementCreateSystemWide(), 2.0f);
    world.hang(manager());
    const CGPoint p = centre(tile(notes).frame);
    EXPECT_EQ(timeOf([&] { EXPECT_FALSE(StageManagerHoverDetector::groupAtPoint(p.x, p.y)); }), 2s);
}

// Minimizing note drops its tile. Activating mail puts Mail on stage, which leaves Safari's page
// as the only tile.
TEST_F(StageManagerHoverDetectorTest, TheStripFollowsTheWindows) {
    EXPECT_EQ(world.stageManager().tiles().size(), 2u);
    world.minimize(note);
    auto tiles = world.stageManager().tiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].application, mail);
    world.activate(mail);
    tiles = world.stageManager().tiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].application, safari);
    EXPECT_EQ(tiles[0].windows, std::vector<CGWindowID>{page});
    world.stageManager().setStripSide(sim::StripSide::right);
    // On the right side a tile sits 16 points in from the 1512-wide screen's right edge, so its x
    // is 1512 - 16 - 156 = 1340.
    EXPECT_EQ(world.stageManager().tiles()[0].frame, CGRectMake(1512 - 16 - 156, 90, 156, 112));
    world.stageManager().setEnabled(false);
    EXPECT_TRUE(world.stageManager().tiles().empty());
}

// If reading AXPosition fails, axFrame gives nothing and never asks for AXSize.
TEST_F(StageManagerHoverDetectorTest, AxFrameReadsPositionThenSize) {
    const auto element = tile(mail).element;
    EXPECT_EQ(axFrame(element), tile(mail).frame);
    world.accessibility().failAttribute(element, "AXPosition", ax::kAXErrorCannotComplete);
    world.clearJournal();
    EXPECT_EQ(axFrame(element), std::nullopt);
    // Clearing the journal before the call means only axFrame's own reads are checked here.
    for (const auto& entry : world.journal()) EXPECT_NE(entry.name, "AXSize");
}

}  // namespace
}  // namespace vistrel::testing
