// The pointer sweeping down a full strip of ten tiles, each under it for less than the hover
// interval, then resting on the tenth: the road stays off the main thread for captures and
// frame reads, captures no window twice, and shows the panel once, for the tenth tile.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/app/panel/PointerSweep.h"

namespace {

using namespace std::chrono_literals;

TEST(PointerSweepTest, OnlyTheTileThePointerRestsOnShowsItsPanelAndNothingCapturesOnMain) {
    testsupport::PointerSweep s;
    ASSERT_EQ(s.tiles.size(), testsupport::PointerSweep::kTiles);
    EXPECT_LT(s.tiles.back().frame.origin.y + s.tiles.back().frame.size.height, 1440)
        << "the tenth tile is on the display";

    // Shorter than a card's 2-second pause, so that each window of the shown group is
    // captured once: a second capture of one window means two were in flight.
    s.sweep(1500ms);

    EXPECT_EQ(s.shows, (std::vector<pid_t>{s.tiles.back().application}))
        << "one show, for the tenth tile";
    ASSERT_TRUE(s.road.controller->panel() && s.road.controller->panel()->isVisible());
    EXPECT_EQ(s.road.controller->panel()->alphaValue(), 1);
    EXPECT_EQ(s.road.controller->stableWindowOrder(), s.tiles.back().windows);
    EXPECT_EQ(s.world.capture().mainThreadCaptures(), 0);
    EXPECT_EQ(s.world.capture().mainThreadFrameReads(), 0);
    EXPECT_EQ(s.generatorCaptures.size(), s.tiles.back().windows.size()) << "each card captured";
    for (const auto& [window, images] : s.generatorCaptures) {
        SCOPED_TRACE(window);
        EXPECT_EQ(images, 1) << "captured more than once";
        EXPECT_EQ(s.world.window(window)->pid, s.tiles.back().application)
            << "a window of a group that was never shown was captured";
    }
}

}  // namespace
