/*
 * Checks SkyLightSpaceOperator against a simulated SkyLight and window server. Every call the
 * operator makes is journaled, and spaceCalls keeps only the SLS Space calls as "name arguments".
 * The first move of a window creates one Space, sets its absolute level to 400, shows it and adds
 * the window; later moves only add. Tests script the create result and hide the framework or
 * single functions, then check the calls, the log lines and the Space the window server ends up
 * with. The last two tests cover the free window-server helpers and the AX value builders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ax/AXValue.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"
#include "tests/vexilo/tracking/LoggedDesktopFixture.h"
#include "vexilo/tracking/SkyLightSpaceOperator.h"

namespace {

namespace ax = platform::ax;
using platform::cg::CGWindowID;
using vexilo::SkyLightSpaceOperator;

class SkyLightSpaceOperatorTest : public testsupport::LoggedDesktopFixture {
  protected:
    // The Space calls, as the SkyLight stand-in journals them.
    std::vector<std::string> spaceCalls() const {
        std::vector<std::string> calls;
        for (const auto& e : world.journal()) {
            // Keeps only skylight entries whose call begins with SLS, so other journaled work does
            // not enter the expected sequences.
            if (e.area == "skylight" && e.call.starts_with("SLS")) {
                calls.push_back(e.call + " " + e.name);
            }
        }
        return calls;
    }

    pid_t notes = world.launchApp({.name = "Notes"});
    CGWindowID note = world.openWindow(notes, {.title = "Note"});
    CGWindowID other = world.openWindow(notes, {.title = "Other"});
    vexilo::PrivateFrameworkBridge loader;
    // loader is declared before spaces, so it is constructed first and destroyed after it.
    SkyLightSpaceOperator spaces{loader};
};

TEST_F(SkyLightSpaceOperatorTest, TheFirstMoveCreatesTheSpaceAndASecondReusesIt) {
    spaces.moveWindowToOverlaySpace(note);
    ASSERT_TRUE(spaces.spaceID());
    // spaceID holds the created Space, and its text is spliced into every expected call and log
    // line below.
    const std::string id = std::to_string(*spaces.spaceID());
    EXPECT_EQ(spaceCalls(), (std::vector<std::string>{
                                "SLSSpaceCreate flag=1, space=" + id,
                                "SLSSpaceSetAbsoluteLevel space=" + id + ", level=400",
                                "SLSShowSpaces spaces=" + id,
                                "SLSSpaceAddWindowsAndRemoveFromSpaces space=" + id +
                                    ", windows=" + std::to_string(note) + ", mask=7",
                            }));
    EXPECT_EQ(takeLines(),
              (std::vector<std::string>{
                  "INFO SkyLightSpace: created space " + id + " at level 400",
                  "DEBUG SkyLightSpace: moved window " + std::to_string(note) + " to space " + id,
              }));
    // Clearing the journal isolates the second move, which must show only the add call, proving
    // the Space is created once and reused.
    world.clearJournal();
    spaces.moveWindowToOverlaySpace(other);
    EXPECT_EQ(spaceCalls(), (std::vector<std::string>{
                                "SLSSpaceAddWindowsAndRemoveFromSpaces space=" + id +
                                    ", windows=" + std::to_string(other) + ", mask=7",
                            }));
    // The second move logs a single line, so no second creation line appears.
    EXPECT_EQ(takeLines().size(), 1u);
    // The window server has the Space at its level, shown, with both windows in it.
    bool found = false;
    for (const auto& s : world.windowServer().spaces()) {
        if (std::to_string(s.id) != id) continue;
        found = true;
        EXPECT_TRUE(s.onScreen);
        EXPECT_EQ(s.absoluteLevel, 400);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(vexilo::spacesOfWindow(other),
              std::vector<vexilo::SpaceID>{static_cast<vexilo::SpaceID>(*spaces.spaceID())});
}

TEST_F(SkyLightSpaceOperatorTest, AFailedCreateLogsAddsNothingAndIsTriedAgain) {
    // A scripted create result of 0 counts as a failure: no Space is stored and no further Space
    // call is made.
    world.skyLight().scriptSpaceCreate({0});
    spaces.moveWindowToOverlaySpace(note);
    EXPECT_FALSE(spaces.spaceID());
    EXPECT_EQ(spaceCalls(), std::vector<std::string>{"SLSSpaceCreate flag=1, space=0"});
    EXPECT_EQ(takeLines(), std::vector<std::string>{"ERROR SkyLightSpace: failed to create space"});
    // The failure is not remembered: the next move calls create again and, given 77, makes all
    // four calls, for five journal entries counting the failed create.
    world.skyLight().scriptSpaceCreate({77});
    spaces.moveWindowToOverlaySpace(note);
    EXPECT_EQ(spaces.spaceID(), 77u);
    EXPECT_EQ(spaceCalls().size(), 5u);
}

TEST_F(SkyLightSpaceOperatorTest, AMissingFrameworkOrFunction) {
    struct Case {
        std::string name;
        bool framework = true;
        std::string missing;  // a function the framework lacks
        std::vector<std::string> calls;
        bool created = true;
    };
    // created defaults to true, and calls lists the call names expected from the first move only.
    const std::vector<Case> cases = {
        {"no framework", false, "", {}, false},
        {"no SLSSpaceCreate", true, "SLSSpaceCreate", {}, false},
        {"no level setter: skipped, same lines",
         true,
         "SLSSpaceSetAbsoluteLevel",
         {"SLSSpaceCreate", "SLSShowSpaces", "SLSSpaceAddWindowsAndRemoveFromSpaces"}},
        {"no show",
         true,
         "SLSShowSpaces",
         {"SLSSpaceCreate", "SLSSpaceSetAbsoluteLevel", "SLSSpaceAddWindowsAndRemoveFromSpaces"}},
        {"no add",
         true,
         "SLSSpaceAddWindowsAndRemoveFromSpaces",
         {"SLSSpaceCreate", "SLSSpaceSetAbsoluteLevel", "SLSShowSpaces"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.skyLight().setAvailable(c.framework);
        for (std::string_view name : platform::skylight::kSkyLightFunctionNames) {
            // Every case sets the framework and each known function's availability, so a function
            // hidden by an earlier case comes back.
            world.skyLight().setFunctionAvailable(name, name != c.missing);
        }
        world.clearJournal();
        takeLines();
        // A fresh loader and operator per case, so each case starts without a created Space.
        vexilo::PrivateFrameworkBridge ownLoader;
        SkyLightSpaceOperator op{ownLoader};
        op.moveWindowToOverlaySpace(note);
        // Moving twice shows whether a created Space is reused rather than created again.
        op.moveWindowToOverlaySpace(note);
        std::vector<std::string> calls;
        for (const std::string& call : spaceCalls())
            calls.push_back(call.substr(0, call.find(' ')));
        const auto lines = takeLines();
        if (c.created) {
            std::vector<std::string> twice = c.calls;
            // The second move adds one more add call, unless add itself is missing, in which case
            // it adds nothing. For "no show" the expected list is create, level, add, add.
            if (!c.missing.ends_with("AddWindowsAndRemoveFromSpaces")) {
                twice.push_back("SLSSpaceAddWindowsAndRemoveFromSpaces");
            }
            EXPECT_EQ(calls, twice);
            // Every created case logs three lines, and the first announces the Space at level 400
            // even when the level setter is missing.
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_TRUE(lines[0].starts_with("INFO SkyLightSpace: created space "));
            EXPECT_TRUE(lines[0].ends_with(" at level 400"));
        } else {
            // When the Space cannot be created, each move fails on its own: one error line per
            // move and no journaled calls, even when only SLSSpaceCreate is missing.
            EXPECT_EQ(calls, c.calls);
            EXPECT_EQ(lines,
                      std::vector<std::string>(2, "ERROR SkyLightSpace: failed to create space"));
        }
    }
}

TEST_F(SkyLightSpaceOperatorTest, TheWindowServerUtilities) {
    world.windowServer().setServerTitle(note, "Server title");
    // Overrides the window server's level answer for other only, so note keeps its default level
    // 0.
    world.windowServer().overrideWindowServerCall("CGSGetWindowLevel", other,
                                                  platform::cf::makeNumber(-5));
    EXPECT_EQ(vexilo::windowTitleOfWindow(note), "Server title");
    EXPECT_EQ(vexilo::windowLevelOfWindow(note), 0);
    EXPECT_TRUE(vexilo::isAtOrAboveNormalLevel(note));
    EXPECT_EQ(vexilo::windowLevelOfWindow(other), -5);
    EXPECT_FALSE(vexilo::isAtOrAboveNormalLevel(other));
    // A window the server does not know reads level 0: at the normal level.
    EXPECT_EQ(vexilo::windowLevelOfWindow(999999), 0);
    EXPECT_TRUE(vexilo::isAtOrAboveNormalLevel(999999));
    EXPECT_TRUE(vexilo::spacesOfWindow(999999).empty());
    // An unknown window has no Spaces, and its title reads as absent.
    EXPECT_FALSE(vexilo::windowTitleOfWindow(999999));
}

TEST_F(SkyLightSpaceOperatorTest, TheAccessibilityValues) {
    platform::cg::CGPoint point;
    platform::cg::CGSize size;
    platform::cg::CGRect rect;
    const auto p = vexilo::makeAXPointValue(1, 2);
    const auto s = vexilo::makeAXSizeValue(3, 4);
    const auto r = vexilo::makeAXRectValue(5, 6, 7, 8);
    // Each builder tags its value with the matching AX type and round-trips its numbers. The rect
    // takes origin then size, so (5, 6, 7, 8) is origin {5, 6}, size {7, 8}.
    EXPECT_EQ(ax::AXValueGetType(p), ax::kAXValueCGPointType);
    EXPECT_EQ(ax::AXValueGetType(s), ax::kAXValueCGSizeType);
    EXPECT_EQ(ax::AXValueGetType(r), ax::kAXValueCGRectType);
    ASSERT_TRUE(ax::AXValueGetValue(p, ax::kAXValueCGPointType, &point));
    ASSERT_TRUE(ax::AXValueGetValue(s, ax::kAXValueCGSizeType, &size));
    ASSERT_TRUE(ax::AXValueGetValue(r, ax::kAXValueCGRectType, &rect));
    EXPECT_EQ(point, (platform::cg::CGPoint{1, 2}));
    EXPECT_EQ(size, (platform::cg::CGSize{3, 4}));
    EXPECT_EQ(rect, (platform::cg::CGRect{{5, 6}, {7, 8}}));
}

}  // namespace
