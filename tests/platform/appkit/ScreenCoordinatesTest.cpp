#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/ScreenCoordinates.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;

// Screens as a test sets them, with no simulated machine behind them.
class FixedScreens : public appkit::ScreenBackend {
  public:
    explicit FixedScreens(appkit::ScreenConfiguration configuration)
        : configuration_(std::move(configuration)) {}
    appkit::ScreenConfiguration screens() override { return configuration_; }

  private:
    appkit::ScreenConfiguration configuration_;
};

appkit::NSScreen screen(cg::CGRect frame) { return {frame, frame}; }

// One point and one rectangle through each of the four rules, on screen lists where the rules
// agree and where they part: the first screen away from (0, 0), a primary screen that is not
// first, no screen at the origin with and without a main screen, and no screen at all.
TEST(ScreenCoordinates, EachRuleMirrorsAboutItsOwnHeightAndKeepsItsOwnAnswerWithoutAScreen) {
    struct Case {
        std::string name;
        std::vector<appkit::NSScreen> screens;
        std::optional<std::size_t> main;
        double primary;               // the pointer rule's height
        std::optional<double> first;  // the first screen's height (the watcher, the zoom)
        double top;                   // the placement's height
    };
    const cg::CGRect primaryFrame{{0, 0}, {1440, 900}};
    const cg::CGRect leftOfIt{{-1920, 0}, {1920, 1080}};
    const cg::CGRect raised{{100, 200}, {800, 600}};
    const std::vector<Case> cases = {
        {"the primary screen first", {screen(primaryFrame), screen(leftOfIt)}, 0, 900, 900, 900},
        {"a first screen left of the primary one",
         {screen(leftOfIt), screen(primaryFrame)},
         1,
         900,
         1080,
         1080},
        {"no screen at the origin: the main screen", {screen(raised)}, 0, 600, 600, 800},
        {"no screen at the origin and no main screen", {screen(raised)}, std::nullopt, 0, 600, 800},
        {"no screen", {}, std::nullopt, 0, std::nullopt, 0},
    };
    const cg::CGPoint point{300, 250};
    const cg::CGRect rect{{40, 100}, {200, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appkit::installScreenBackend(
            std::make_shared<FixedScreens>(appkit::ScreenConfiguration{c.screens, c.main}));

        EXPECT_EQ(appkit::flipAboutPrimaryScreen(point, c.screens),
                  (cg::CGPoint{300, c.primary - 250}));

        const cg::CGPoint watched = appkit::flipAboutFirstScreen(point, c.screens);
        EXPECT_EQ(watched, (c.first ? cg::CGPoint{300, *c.first - 250} : point));

        EXPECT_EQ(appkit::flipAboutFirstScreenTop(rect, c.screens),
                  (cg::CGRect{{40, c.top - 150}, {200, 50}}));

        const auto zoomPoint = appkit::flipAboutFirstScreenIfAny(point, c.screens);
        const auto zoomRect = appkit::flipAboutFirstScreenIfAny(rect, c.screens);
        ASSERT_EQ(zoomPoint.has_value(), c.first.has_value());
        ASSERT_EQ(zoomRect.has_value(), c.first.has_value());
        if (c.first) {
            EXPECT_EQ(*zoomPoint, (cg::CGPoint{300, *c.first - 250}));
            EXPECT_EQ(*zoomRect, (cg::CGRect{{40, *c.first - 150}, {200, 50}}));
        }
    }
    appkit::installScreenBackend(nullptr);
}

TEST(ScreenCoordinates, TheFlipIsItsOwnInverse) {
    const cg::CGRect rect{{-30, 870}, {200, 60}};
    EXPECT_EQ(cg::flip(cg::flip(rect, 900), 900), rect);
    EXPECT_EQ(cg::flip(rect, 900), (cg::CGRect{{-30, -30}, {200, 60}}));
    EXPECT_EQ(cg::flip(cg::flip(cg::CGPoint{5, -7}, 1080), 1080), (cg::CGPoint{5, -7}));
}

}  // namespace
