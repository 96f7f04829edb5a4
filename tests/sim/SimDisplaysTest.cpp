/*
 * Checks the simulated display list through CGGetDisplaysWithRect, which answers the ids of the
 * displays a rectangle meets, in display order and cut to the room given. The call can also answer
 * only a count, refuses a missing count pointer, and reports that no displays are available once
 * the world's backends are uninstalled. A second test loads scenarios whose displays are given by
 * frame: ids follow list order, and malformed entries are refused with a message naming their JSON
 * path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cg/CGDisplay.h"
#include "sim/ScenarioLoader.h"
#include "sim/Records.h"
#include "sim/World.h"

namespace {

namespace cg = platform::cg;
using cg::CGDirectDisplayID;

// The displays for `rect` with room for `room` of them (absent: only the count is asked).
std::vector<CGDirectDisplayID> displaysFor(cg::CGRect rect, std::uint32_t room,
                                           cg::CGError expected = cg::kCGErrorSuccess) {
    std::vector<CGDirectDisplayID> out(room, 0);
    // 99 is not a possible answer here, so a count the call failed to write shows up as 99 zeroed
    // ids and fails the comparison.
    std::uint32_t count = 99;
    EXPECT_EQ(cg::CGGetDisplaysWithRect(rect, room, room ? out.data() : nullptr, &count), expected);
    // Trims the buffer to the count written. For example, room 4 and a rect over both displays
    // gives count 2, so {1, 2}. With room 0 the result is always empty.
    out.resize(room ? count : 0);
    return out;
}

TEST(SimDisplays, DisplaysWithRectAreThoseItIntersectsInDisplayOrder) {
    sim::World world;
    // The returned handle's uninstall at the end turns this same call into kCGErrorNoneAvailable.
    auto installed = world.install();
    // A fresh world starts with a single display, id 1, at the default frame.
    EXPECT_EQ(world.displays().all(),
              (std::vector<sim::DisplayState>{{1, sim::kDefaultDisplayFrame}}));

    // Two 1000x800 displays side by side: id 1 from x 0, and id 2 starting at x 1000.
    world.displays().setDisplays(
        {cg::CGRectMake(0, 0, 1000, 800), cg::CGRectMake(1000, 0, 1000, 800)});
    EXPECT_EQ(displaysFor(cg::CGRectMake(100, 100, 50, 50), 4), std::vector<CGDirectDisplayID>{1});
    EXPECT_EQ(displaysFor(cg::CGRectMake(1500, 100, 50, 50), 4), std::vector<CGDirectDisplayID>{2});
    // This rect spans x 900 to 1100 and crosses the seam at 1000, so it meets both displays.
    EXPECT_EQ(displaysFor(cg::CGRectMake(900, 100, 200, 50), 4),
              (std::vector<CGDirectDisplayID>{1, 2}));
    // With room for one, only the first display in display order is written.
    EXPECT_EQ(displaysFor(cg::CGRectMake(900, 100, 200, 50), 1), std::vector<CGDirectDisplayID>{1});
    EXPECT_TRUE(displaysFor(cg::CGRectMake(5000, 5000, 10, 10), 4).empty());

    std::uint32_t count = 0;
    EXPECT_EQ(cg::CGGetDisplaysWithRect(cg::CGRectMake(900, 100, 200, 50), 0, nullptr, &count),
              cg::kCGErrorSuccess);
    EXPECT_EQ(count, 2u);  // only counted
    // Room for one id but no count pointer is refused as an illegal argument.
    EXPECT_EQ(cg::CGGetDisplaysWithRect(cg::CGRectMake(0, 0, 1, 1), 1, nullptr, nullptr),
              cg::kCGErrorIllegalArgument);

    installed.uninstall();
    EXPECT_TRUE(
        displaysFor(cg::CGRectMake(100, 100, 50, 50), 4, cg::kCGErrorNoneAvailable).empty());
}

TEST(SimDisplays, ScenarioListsDisplaysByFrame) {
    auto loaded = sim::loadScenario(
        R"({ "displays": [ { "frame": [0, 0, 1440, 900] }, { "frame": [1440, -200, 1920, 1080] } ] })");
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ((*loaded)->displays().all(),
              (std::vector<sim::DisplayState>{{1, cg::CGRectMake(0, 0, 1440, 900)},
                                              {2, cg::CGRectMake(1440, -200, 1920, 1080)}}));

    struct Case {
        const char* name;
        const char* json;
        const char* error;
    } cases[] = {
        {"no display", R"({ "displays": [] })", "$.displays: expected a list of displays"},
        {"no frame", R"({ "displays": [ {} ] })", "$.displays[0].frame: missing"},
        {"negative size", R"({ "displays": [ { "frame": [0, 0, -1, 10] } ] })",
         "$.displays[0].frame: expected [x, y, w, h] with w, h >= 0"},
        {"unknown key", R"({ "displays": [ { "frame": [0, 0, 1, 1], "main": true } ] })",
         "$.displays[0].main: unknown key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto failed = sim::loadScenario(c.json);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message, c.error);
    }
}

}  // namespace
