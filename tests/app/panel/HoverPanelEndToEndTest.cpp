// The hover road through the simulated machine only: the library tracking, the thumbnail
// generator and the coordinator started as the application starts them, and a person moving
// the pointer over the Stage Manager strip, the panel and the desktop.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/cg/Centre.h"
#include "platform/ui/Inspector.h"
#include "sim/input/Person.h"
#include "tests/app/panel/PanelFixture.h"
#include "tests/support/HoverRoad.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

namespace cg = platform::cg;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;

class HoverPanelEndToEndTest : public testsupport::PanelFixture {
  protected:
    HoverPanelEndToEndTest() {
        world.stageManager().setEnabled(true);
        world.activate(safari);  // Mail and Notes wait in the strip
        runtime.runUntilIdle();
        vexilo::Vexilo::shared()->start();
        runtime.advance(1s);
        road.start();
    }
    ~HoverPanelEndToEndTest() override { vexilo::Vexilo::shared()->stop(); }

    sim::StageTile tileOf(pid_t application) {
        for (auto& t : world.stageManager().tiles()) {
            if (t.application == application) return t;
        }
        ADD_FAILURE() << "no tile for " << application;
        return {};
    }
    bool visible() const {
        return road.controller->panel() && road.controller->panel()->isVisible();
    }
    // The panel's frame in global points, origin at the top left.
    cg::CGRect panelFrame() const {
        const cg::CGRect f = road.controller->panel()->frame();
        const double h = platform::appkit::NSScreen::screens()->front().frame().size.height;
        return {{f.origin.x, h - f.origin.y - f.size.height}, f.size};
    }
    std::vector<CGWindowID> cards() const {
        std::vector<CGWindowID> out;
        platform::ui::Inspector inspector(road.controller->panel()->contentView()->host());
        for (CGWindowID id : {inbox, drafts, outbox}) {
            if (inspector.find("card." + std::to_string(id))) out.push_back(id);
        }
        return out;
    }

    pid_t safari = world.launchApp({.name = "Safari", .bundleID = "com.example.safari"});
    CGWindowID page =
        world.openWindow(safari, {.title = "Page", .frame = cg::CGRectMake(400, 100, 900, 700)});
    CGWindowID inbox =
        world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(320, 120, 800, 600)});
    CGWindowID drafts =
        world.openWindow(mail, {.title = "Drafts", .frame = cg::CGRectMake(340, 140, 800, 600)});
    CGWindowID outbox =
        world.openWindow(mail, {.title = "Outbox", .frame = cg::CGRectMake(360, 160, 700, 500)});
    testsupport::HoverRoad road{settings};
    sim::Person person{world, runtime};
};

TEST_F(HoverPanelEndToEndTest, ARestingPointerShowsThePanelThatFollowsItsWindowsUntilTheHoverEnds) {
    const sim::StageTile tile = tileOf(mail);
    ASSERT_EQ(tile.windows.size(), 3u);
    person.rest(centre(tile.frame), 1s);
    ASSERT_TRUE(visible());
    EXPECT_EQ(road.controller->panel()->alphaValue(), 1);
    EXPECT_EQ(road.controller->currentStageAnchor(), tile.frame);
    EXPECT_EQ(road.controller->stableWindowOrder(), tile.windows) << "cards in tile order";
    const cg::CGRect panel = panelFrame();
    EXPECT_EQ(panel.origin.x,
              tile.frame.origin.x + tile.frame.size.width + settings.previewVerticalGap())
        << "right of a tile in the left half";

    // A window of the group closes: its card goes 0.2 s after the library told of it.
    std::optional<platform::runtime::Instant> told;
    auto subscription = vexilo::Vexilo::shared()->events().subscribe([&](const auto& event) {
        const auto* gone = std::get_if<vexilo::WindowDisappeared>(&event);
        if (gone && gone->id == drafts) told = runtime.now();
    });
    world.closeWindow(drafts);
    ASSERT_TRUE(runtime.runUntil([&] { return cards().size() == 2; }, 3s));
    ASSERT_TRUE(told);
    EXPECT_GE(runtime.now() - *told, 200ms);
    EXPECT_LT(runtime.now() - *told, 250ms);
    EXPECT_EQ(cards(), (std::vector<CGWindowID>{inbox, outbox}));
    EXPECT_TRUE(visible());

    // Across the gap onto the panel, then away from it: the panel stays until a click outside.
    const cg::CGPoint gap{(tile.frame.origin.x + tile.frame.size.width + panel.origin.x) / 2,
                          centre(tile.frame).y};
    person.rest(gap, 50ms);
    person.rest(centre(panelFrame()), 1s);
    EXPECT_TRUE(visible());
    person.rest(cg::CGPoint{900, 600}, 1s);
    EXPECT_TRUE(visible()) << "leaving the panel does not hide it";
    person.click();
    runtime.advance(150ms);
    EXPECT_FALSE(visible()) << "a click outside hides";

    // Straight from the tile to the desktop: hidden when the hover ends 0.2 s later.
    person.rest(centre(tile.frame), 1s);
    ASSERT_TRUE(visible());
    world.input().movePointer({900, 600});
    runtime.advance(150ms);
    EXPECT_TRUE(visible());
    EXPECT_TRUE(road.controller->currentApp());
    runtime.advance(60ms);
    EXPECT_FALSE(road.controller->currentApp());
    runtime.advance(150ms);
    EXPECT_FALSE(visible());
}

}  // namespace
