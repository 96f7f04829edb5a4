// The one sizing rule of cards, grid columns and the panel, and the panel's place beside its
// Stage Manager tile.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/panel/PreviewPanelView.h"
#include "app/panel/WindowThumbnailCard.h"
#include "platform/appkit/NSWindow.h"
#include "tests/app/panel/PanelFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using vistrel::PreviewPanelController;
using vistrel::WindowInfo;

// Infinite and not-a-number values feed the cases below that expect the box, a 1 x 1 card or a
// panel that is not moved.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

class PanelSizeTest : public testsupport::PanelFixture {
  protected:
    // Builds a bare record with only the id, the frame and the Notes pid, so the frame alone
    // decides the card unless the frame cache holds an entry for that id.
    WindowInfo window(cg::CGWindowID id, cg::CGSize size) const {
        return WindowInfo({.id = id, .frame = {{0, 0}, size}, .pid = notes});
    }
    // The card gets only the record and the settings, and the cases set the settings' thumbnail
    // box.
    vistrel::WindowThumbnailCard card(const WindowInfo& w) {
        return vistrel::WindowThumbnailCard(w, nullptr, {}, {}, {}, settings);
    }
};

TEST_F(PanelSizeTest, CardsColumnsAndThePanelFitTheWindowsIntoTheThumbnailBox) {
    struct Entry {
        cg::CGSize logical;
        std::chrono::seconds age;
    };
    struct Case {
        std::string name;
        cg::CGSize box;
        std::vector<cg::CGSize> frames;
        // One expected size per frame, in order; column is the view's column width and panel is
        // the controller's size.
        std::vector<cg::CGSize> cards;
        double column;
        cg::CGSize panel;
        bool stageManager = false;
        // With Stage Manager on, an entry younger than 600 seconds lets its logical size decide:
        // 800 x 800 scales by min(200/800, 130/800) = 0.1625 to 130 x 130. With it off, the frame
        // 1600 x 900 scales by 0.125 to 200 x 112.5, which rounds to 113.
        std::optional<Entry> entry{};            // for the first window
        // Given only to the first card, where it beats the cache: 1000 x 800 gives 163 x 130. The
        // column and panel still follow the cache entry and stay 130 wide.
        std::optional<cg::CGSize> remembered{};  // the first card's logical size
    };
    const cg::CGSize box{200, 130};
    const std::vector<cg::CGSize> five(5, {800, 500}), nine(9, {800, 500});
    // In the first case the scale is min(200/1000, 130/800) = 0.1625, so the card is 162.5 x 130,
    // rounded to 163 x 130. The panel adds 24 to the width and 69 to the height, giving 187 x 199.
    // Each further column adds 12 plus the column width (two columns of 200 give 436), and each
    // further row adds 29 plus its tallest card (two rows of 125 give 348).
    const std::vector<Case> cases = {
        {"one window, rounded half away from zero",
         box,
         {{1000, 800}},
         {{163, 130}},
         163,
         {187, 199}},
        {"a frame 0 wide: the box", box, {{0, 800}}, {{200, 130}}, 200, {224, 199}},
        {"4 x 1000: 0.52 rounds to 1", box, {{4, 1000}}, {{1, 130}}, 1, {25, 199}},
        {"2 x 1000: 0.26 rounds to 0 and becomes 1", box, {{2, 1000}}, {{1, 130}}, 1, {25, 199}},
        {"landscape and portrait",
         box,
         {{1440, 900}, {900, 1440}},
         {{200, 125}, {81, 130}},
         200,
         {436, 199}},
        {"five windows: two rows",
         box,
         five,
         std::vector<cg::CGSize>(5, {200, 125}),
         200,
         {860, 348}},
        {"the rows take their tallest card",
         box,
         {{800, 500}, {500, 800}},
         {{200, 125}, {81, 130}},
         200,
         {436, 199}},
        {"nine windows: four columns, three rows",
         box,
         nine,
         std::vector<cg::CGSize>(9, {200, 125}),
         200,
         {860, 502}},
        {"Stage Manager on: a fresh logical size decides",
         box,
         {{1600, 900}},
         {{130, 130}},
         130,
         {154, 199},
         true,
         Entry{{800, 800}, 0s}},
        {"Stage Manager off: the frame decides",
         box,
         {{1600, 900}},
         {{200, 113}},
         200,
         {224, 182},
         false,
         Entry{{800, 800}, 0s}},
        {"an entry exactly 600 seconds old is not fresh",
         box,
         {{1600, 900}},
         {{200, 113}},
         200,
         {224, 182},
         true,
         Entry{{800, 800}, 600s}},
        {"the card's remembered size wins over the cache",
         box,
         {{1600, 900}},
         {{163, 130}},
         130,
         {154, 199},
         true,
         Entry{{800, 800}, 0s},
         cg::CGSize{1000, 800}},
        {"a side not a number: the box", box, {{nan, 800}}, {{200, 130}}, 200, {224, 199}},
        {"a negative side: the box", box, {{-1000, 800}}, {{200, 130}}, 200, {224, 199}},
        {"an infinite width scales to nothing: 1 x 1", box, {{inf, 800}}, {{1, 1}}, 1, {25, 70}},
        {"minus infinity: the box", box, {{-inf, 800}}, {{200, 130}}, 200, {224, 199}},
        {"1e300 wide: the height becomes 1", box, {{1e300, 800}}, {{200, 1}}, 200, {224, 70}},
        {"a box of 1e300 is capped at 10,000",
         {1e300, 1e300},
         {{1000, 800}},
         {{10000, 8000}},
         10000,
         {10024, 8069}},
        {"a fallback box of 1e300 is capped too",
         {1e300, 1e300},
         {{0, 0}},
         {{10000, 10000}},
         10000,
         {10024, 10069}},
        {"a negative box: 1 x 1", {-200, -130}, {{1000, 800}}, {{1, 1}}, 1, {25, 70}},
    };
    // Ids rise across the cases, so no card finds a cache entry stored by an earlier case.
    cg::CGWindowID next = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setThumbnailWidth(c.box.width);
        settings.setThumbnailHeight(c.box.height);
        // Set in every case, including the off ones, so Stage Manager's state never carries over
        // from the case before.
        setStageManager(c.stageManager);
        std::vector<WindowInfo> windows;
        for (const auto& frame : c.frames) windows.push_back(window(next++, frame));
        // Storing first and then advancing gives the entry its age; 600 seconds lands exactly on
        // the limit and counts as stale.
        if (c.entry) {
            storeFrame(notes, windows.front().id(), c.entry->logical);
            runtime.advance(c.entry->age);
        }
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const auto remembered = i == 0 ? c.remembered : std::nullopt;
            EXPECT_EQ(card(windows[i]).displaySize(remembered), c.cards[i]) << "card " << i;
        }
        // The view and the controller see only the records and never the remembered size, so their
        // widths come from the records and the cache.
        const vistrel::PreviewPanelView view{nullptr, windows, {}, {}, {}, &settings};
        EXPECT_EQ(view.columnWidth(), c.column);
        EXPECT_EQ(PreviewPanelController(settings).panelSize(windows), c.panel);
    }
}

// With no card to measure, the column falls back to the thumbnail width.
TEST_F(PanelSizeTest, AnEmptyListHasColumnsAsWideAsTheBox) {
    settings.setThumbnailWidth(180);
    EXPECT_EQ((vistrel::PreviewPanelView{nullptr, {}, {}, {}, {}, &settings}.columnWidth()), 180);
}

// Screens in the application framework's coordinates (origin bottom left); tiles global, with
// the origin at the top left of the first screen.
TEST(PanelPlacement, BesideTheTileOnItsScreenEightPointsInside) {
    using Screens = std::vector<appkit::NSScreen>;
    // The arguments are the frame, then the visible frame; the laptop's visible frame ends 25
    // points below its top.
    const appkit::NSScreen laptop(cg::CGRectMake(0, 0, 1440, 900), cg::CGRectMake(0, 0, 1440, 875));
    const appkit::NSScreen second(cg::CGRectMake(1440, 0, 1920, 1080),
                                  cg::CGRectMake(1440, 0, 1920, 1080));
    const appkit::NSScreen raised(cg::CGRectMake(0, 100, 1440, 900),
                                  cg::CGRectMake(0, 100, 1440, 875));
    const cg::CGSize panel{436, 199};
    // Its centre is 146 points down from the top; against the 900-point first screen that is 754
    // up, and the 199-tall panel centred on it starts at 754 - 99.5 = 654.5.
    const cg::CGRect leftTile = cg::CGRectMake(16, 90, 156, 112);  // centre y 754 up from 0
    struct Case {
        std::string name;
        Screens screens;
        std::optional<appkit::NSScreen> main;
        cg::CGSize panel;
        cg::CGRect tile;
        double gap;
        std::optional<cg::CGPoint> origin;
    };
    // The panel goes right of the tile (172 + 12 = 184) unless the tile's centre is at or past the
    // screen's middle, and then left of it (642 - 12 - 436 = 194). It is then held 8 points inside
    // the screen: a centre 25 points up gives -74.5, raised to 8, and a top edge near the top
    // gives 900 - 8 - 199 = 693. When the panel cannot fit, the top and right edges win: 1440 - 8
    // - 2000 = -568.
    const std::vector<Case> cases = {
        {"left half: right of the tile at the gap",
         {laptop},
         laptop,
         panel,
         leftTile,
         12,
         cg::CGPoint{184, 654.5}},
        {"exactly centred: left of the tile",
         {laptop},
         laptop,
         panel,
         cg::CGRectMake(642, 90, 156, 112),
         12,
         cg::CGPoint{194, 654.5}},
        {"right half: left of the tile",
         {laptop},
         laptop,
         panel,
         cg::CGRectMake(1268, 90, 156, 112),
         12,
         cg::CGPoint{820, 654.5}},
        {"a negative gap overlaps the tile",
         {laptop},
         laptop,
         panel,
         leftTile,
         -20,
         cg::CGPoint{152, 654.5}},
        {"near the top: 8 points below the top edge",
         {laptop},
         laptop,
         panel,
         cg::CGRectMake(16, 0, 156, 112),
         12,
         cg::CGPoint{184, 693}},
        {"near the bottom: 8 points above the bottom edge",
         {laptop},
         laptop,
         panel,
         cg::CGRectMake(16, 850, 156, 50),
         12,
         cg::CGPoint{184, 8}},
        {"a wide panel left of the tile: 8 points from the left edge",
         {laptop},
         laptop,
         {1300, 199},
         cg::CGRectMake(1268, 90, 156, 112),
         12,
         cg::CGPoint{8, 654.5}},
        {"a tile on the second screen",
         {laptop, second},
         laptop,
         panel,
         cg::CGRectMake(1456, 90, 156, 112),
         12,
         cg::CGPoint{1624, 654.5}},
        {"a tile on no screen: the main screen",
         {laptop, second},
         second,
         panel,
         cg::CGRectMake(5000, 90, 156, 112),
         12,
         cg::CGPoint{2916, 654.5}},
        {"no screen: not moved", {}, std::nullopt, panel, leftTile, 12, std::nullopt},
        {"a tile on no screen and no main screen: not moved",
         {laptop},
         std::nullopt,
         panel,
         cg::CGRectMake(5000, 90, 156, 112),
         12,
         std::nullopt},
        {"a first screen not at (0, 0) converts with its top edge",
         {raised},
         raised,
         panel,
         leftTile,
         12,
         cg::CGPoint{184, 754.5}},
        {"a panel larger than its screen keeps its top and right edges inside",
         {laptop},
         laptop,
         {2000, 1000},
         leftTile,
         12,
         cg::CGPoint{-568, -108}},
        {"a gap not a number: not moved", {laptop}, laptop, panel, leftTile, nan, std::nullopt},
        {"an infinite gap: held inside by the clamp",
         {laptop},
         laptop,
         panel,
         leftTile,
         inf,
         cg::CGPoint{996, 654.5}},
        {"a tile not a number: not moved",
         {laptop},
         laptop,
         panel,
         cg::CGRectMake(nan, 90, 156, 112),
         12,
         std::nullopt},
    };
    // A tile on no screen uses the main screen, whose right edge gives 3360 - 8 - 436 = 2916; a
    // raised first screen, whose top is at 1000, gives 1000 - 146 - 99.5 = 754.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vistrel::originBesideStageTile(c.screens, c.main, c.panel, c.tile, c.gap),
                  c.origin);
    }
}

class PanelPlacementTest : public testsupport::PanelFixture {
  protected:
    // The panel starts at (30, 40), so a panel that is not moved can be recognised by its origin.
    std::shared_ptr<appkit::NSPanel> panel = std::make_shared<appkit::NSPanel>(
        cg::CGRectMake(30, 40, 436, 199), appkit::NSWindowStyleMaskNonactivatingPanel);
    PreviewPanelController controller{settings};
};

TEST_F(PanelPlacementTest, ThePanelStandsBesideTheStoredTileWithTheGapOfTheSettings) {
    world.displays().setDisplays({cg::CGRectMake(0, 0, 1440, 900)});
    controller.positionPanel(*panel);
    EXPECT_EQ(panel->frame().origin, (cg::CGPoint{30, 40})) << "no tile stored: not moved";

    settings.setPreviewVerticalGap(20);
    // The stored anchor is the tile that positionPanel places beside; the settings' gap of 20
    // gives 172 + 20 = 192.
    controller.setCurrentStageAnchor(cg::CGRectMake(16, 90, 156, 112));
    controller.positionPanel(*panel);
    EXPECT_EQ(panel->frame(), cg::CGRectMake(192, 654.5, 436, 199));

    world.displays().setDisplays({});
    controller.positionBesideStageTile(*panel, cg::CGRectMake(1268, 90, 156, 112));
    // With no screens the panel keeps the origin of the previous placement rather than going back
    // to (30, 40).
    EXPECT_EQ(panel->frame().origin, (cg::CGPoint{192, 654.5})) << "no screen: not moved";
}

}  // namespace
