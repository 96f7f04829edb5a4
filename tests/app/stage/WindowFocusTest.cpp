/*
 * Checks how a window is brought forward. `focusWindow` first tries the library's record and falls
 * back to `focusWindowManually` when the record is missing or any step fails. The fallback raises
 * through the application's "AXWindows" list, activates, and raises again 80 ms later. A window on
 * another Space is brought forward through SkyLight's front-process call without activation, and a
 * minimised window is restored by title and raised 100 ms later. Matching an element to a window
 * tries the window number first, then a frame within 4 points together with a title. Most checks
 * compare the journal of calls with an exact expected sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/stage/WindowFocus.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "sim/workspace/ProcessManager.h"
#include "tests/app/stage/StageFixture.h"

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vistrel::WindowInfo;

// Names the choice at call sites instead of a bare bool.
enum class WithRecord { yes, no };

class WindowFocusTest : public testsupport::StageFixture {
  protected:
    // The record the window lists would make for the window as it stands now.
    WindowInfo infoOf(CGWindowID id, WithRecord record = WithRecord::yes) const {
        const sim::WindowState w = *world.window(id);
        // A window counts as on another Space only when its space list is non-empty and lacks
        // space 1. An empty list therefore means the current Space.
        const bool elsewhere = std::ranges::none_of(w.spaces, [](auto s) { return s == 1; });
        return WindowInfo({
            .id = id,
            .title = w.title.value_or(""),
            .frame = w.frame,
            .isMinimized = w.minimized,
            .isOnAnotherSpace = !w.spaces.empty() && elsewhere,
            .pid = w.pid,
            .capturedWindow =
                record == WithRecord::yes ? std::optional(recordOf(id)) : std::nullopt,
        });
    }

    // Matches whole journal lines only.
    bool journalHas(std::string_view line) const {
        const auto all = calls();
        return std::ranges::find(all, line) != all.end();
    }

    // Always uses Mail's process serial number, split high:low, whatever window is passed.
    std::string frontProcessCall(CGWindowID id) const {
        const auto psn = sim::ProcessManager::serialNumberFor(mail);
        return "skylight _SLPSSetFrontProcessWithOptions psn=" + std::to_string(psn.highLongOfPSN) +
               ":" + std::to_string(psn.lowLongOfPSN) + ", window=" + std::to_string(id) +
               ", mode=512";
    }

    // The calls of one raise through the application's "AXWindows" that finds the window by
    // its number after `before` other windows.
    static std::vector<std::string> raiseThroughTheList(int before) {
        std::vector<std::string> out = {"ax AXUIElementCopyAttributeValue application AXWindows"};
        // One `_AXUIElementGetWindow` per element checked, up to and including the match. For
        // example, `before` = 1 gives two calls.
        for (int i = 0; i <= before; ++i) out.push_back("ax _AXUIElementGetWindow window");
        out.insert(out.end(), {"ax AXUIElementSetAttributeValue window AXMain",
                               "ax AXUIElementPerformAction window AXRaise",
                               "ax AXUIElementSetAttributeValue application AXFocusedWindow"});
        return out;
    }

    pid_t mail = world.launchApp({.name = "Mail"});
    appkit::NSRunningApplicationRef app =
        appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(mail);
    sim::SpaceID other = world.windowServer().addSpace({});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    // Opened after inbox and before drafts, only on the added Space. Drafts, opened last, leads
    // the "AXWindows" list.
    CGWindowID away =
        world.openWindow(mail, {.title = "Away", .spaces = std::vector<sim::SpaceID>{other}});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
};

// Dispatch

TEST_F(WindowFocusTest, LibraryFocusThatSucceedsMakesNoCallOfTheFallback) {
    // The library path brings inbox to the front by itself. None of the fallback's calls appear:
    // no remote tokens, no window list, no focused-window write.
    vistrel::focusWindow(infoOf(inbox), app);
    runtime.advance(1s);

    EXPECT_EQ(world.windowServer().windowOrder().front(), inbox);
    EXPECT_EQ(count("_AXUIElementCreateWithRemoteToken"), 0);
    EXPECT_FALSE(journalHas("ax AXUIElementCopyAttributeValue application AXWindows"));
    EXPECT_FALSE(journalHas("ax AXUIElementSetAttributeValue application AXFocusedWindow"));
}

TEST_F(WindowFocusTest, AnyFailureOfTheLibraryFocusRunsTheFallback) {
    struct Case {
        const char* name;
        bool ownerGone;  // the library's record names a process that does not run
        bool raiseCannotComplete;
    };
    for (const Case& c :
         {Case{"application not found", true, false}, Case{"raise cannot complete", false, true}}) {
        SCOPED_TRACE(c.name);
        WindowInfo info = infoOf(inbox);
        if (c.ownerGone) {
            auto fields = info.capturedWindow()->fields();
            fields.ownerPID = 99999;
            // Only these fields are carried over, with the record swapped for one naming the
            // missing owner.
            auto f = WindowInfo::Fields{.id = info.id(),
                                        .title = info.title(),
                                        .frame = info.frame(),
                                        .pid = info.pid(),
                                        .capturedWindow = vexilo::CapturedWindow(fields)};
            info = WindowInfo(f);
        }
        if (c.raiseCannotComplete) {
            world.accessibility().failAttribute(world.windowElement(inbox), ax::kAXRaiseAction,
                                                ax::kAXErrorCannotComplete);
        }
        // Each case checks only its own calls.
        world.clearJournal();
        vistrel::focusWindow(info, app);
        runtime.advance(1s);
        EXPECT_TRUE(journalHas("ax AXUIElementSetAttributeValue application AXFocusedWindow"));
        EXPECT_TRUE(journalHas("appkit activate options=0"));
        // The override is removed so that the next case's raise can succeed.
        world.accessibility().clearOverride(world.windowElement(inbox), ax::kAXRaiseAction);
    }
}

TEST_F(WindowFocusTest, RecordWithoutALibraryRecordGoesToTheFallbackAtOnce) {
    world.clearJournal();
    // The fallback runs inside this call, before any queue has run.
    vistrel::focusWindow(infoOf(inbox, WithRecord::no), app);
    // Nothing has run on any queue yet.
    EXPECT_TRUE(journalHas("ax AXUIElementCopyAttributeValue application AXWindows"));
    EXPECT_TRUE(journalHas("appkit activate options=0"));
}

// The fallback

TEST_F(WindowFocusTest, WindowOfTheCurrentSpaceIsRaisedThenRaisedAgainAfterTheActivation) {
    world.clearJournal();
    // Expected order: raise, activate, then a second raise after 80 ms. Nothing more happens at 79
    // ms, and at 80 ms the raise repeats with inbox leading the list.
    vistrel::focusWindowManually(infoOf(inbox), app);

    auto expected = raiseThroughTheList(1);  // "AXWindows" lists drafts, then inbox
    expected.push_back("appkit activate options=0");
    EXPECT_EQ(calls(), expected);

    runtime.advance(79ms);
    EXPECT_EQ(calls(), expected);
    runtime.advance(1ms);
    const auto again = raiseThroughTheList(0);  // now inbox leads the list
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(world.windowServer().windowOrder().front(), inbox);
    EXPECT_EQ(world.frontmost(), mail);
}

TEST_F(WindowFocusTest, WindowOnAnotherSpaceComesForwardThroughSkyLightWithoutActivation) {
    // Another application is activated first, so Mail is not already frontmost.
    world.activate(world.launchApp({.name = "Other"}));
    world.clearJournal();
    vistrel::focusWindowManually(infoOf(away), app);
    runtime.advance(1s);

    const auto journal = calls();
    EXPECT_EQ(count("_AXUIElementCreateWithRemoteToken"), 6);  // ids 0 to 5: the window is 5
    const std::vector<std::string> tail = {
        "ax AXUIElementSetAttributeValue window AXMain",
        "ax AXUIElementPerformAction window AXRaise",
        "processmanager GetProcessForPID",
        frontProcessCall(away),
    };
    ASSERT_GE(journal.size(), tail.size());
    // The last four journal entries must equal the tail. The `ASSERT_GE` above keeps the
    // subtraction inside the journal.
    EXPECT_EQ(std::vector<std::string>(journal.end() - 4, journal.end()), tail);
    EXPECT_FALSE(journalHas("appkit activate options=0"));
    // Mail ends frontmost through the front-process call, without an activation.
    EXPECT_EQ(world.frontmost(), mail);
}

class WindowFocusWithoutSkyLightTest : public WindowFocusTest,
                                       public ::testing::WithParamInterface<const char*> {};

// Runs once per missing SkyLight function. Either way the fallback reads "AXWindows", finds
// nothing to focus and activates last. `AXRaise` happens only when the remote-token function is
// still present.
TEST_P(WindowFocusWithoutSkyLightTest, WindowOnAnotherSpaceIsRaisedThroughTheListAndActivated) {
    world.skyLight().setFunctionAvailable(GetParam(), false);
    world.clearJournal();
    vistrel::focusWindowManually(infoOf(away), app);

    const auto journal = calls();
    ASSERT_FALSE(journal.empty());
    EXPECT_TRUE(journalHas("ax AXUIElementCopyAttributeValue application AXWindows"));
    EXPECT_EQ(journal.back(), "appkit activate options=0");
    EXPECT_EQ(count("_SLPSSetFrontProcessWithOptions"), 0);
    // "AXWindows" leaves the window on the other Space out: the list finds nothing to raise.
    EXPECT_FALSE(journalHas("ax AXUIElementSetAttributeValue application AXFocusedWindow"));
    // Without the front-process function the element found was still raised first.
    EXPECT_EQ(journalHas("ax AXUIElementPerformAction window AXRaise"),
              std::string_view(GetParam()) == "_SLPSSetFrontProcessWithOptions");
}

INSTANTIATE_TEST_SUITE_P(MissingFunction, WindowFocusWithoutSkyLightTest,
                         ::testing::Values("_AXUIElementCreateWithRemoteToken",
                                           "_SLPSSetFrontProcessWithOptions"));

TEST_F(WindowFocusTest, MinimisedWindowIsRestoredByTitleAndRaisedShortlyAfter) {
    world.minimize(inbox);
    world.clearJournal();
    // Expected order: list the windows, read `AXMinimized` on each, read the title of the
    // minimised one, un-minimise it. Activation and the raise follow only at 100 ms, never at 99
    // ms.
    vistrel::focusWindowManually(infoOf(inbox), app);

    const std::vector<std::string> restore = {
        "ax AXUIElementCopyAttributeValue application AXWindows",
        "ax AXUIElementCopyAttributeValue window AXMinimized",  // drafts
        "ax AXUIElementCopyAttributeValue window AXMinimized",  // inbox
        "ax AXUIElementCopyAttributeValue window AXTitle",
        "ax AXUIElementSetAttributeValue window AXMinimized",
    };
    EXPECT_EQ(calls(), restore);
    EXPECT_FALSE(world.window(inbox)->minimized);

    runtime.advance(99ms);
    EXPECT_EQ(calls(), restore);
    runtime.advance(1ms);
    auto expected = restore;
    expected.insert(expected.end(),
                    {"appkit activate options=0", "ax AXUIElementSetAttributeValue window AXMain",
                     "ax AXUIElementPerformAction window AXRaise"});
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(world.windowServer().windowOrder().front(), inbox);
}

// Two minimised windows share the title "Report", and the second one opened is listed first. A
// matching title, or an empty one, restores that second window. An unmatched title restores
// nothing, and the call only activates.
TEST_F(WindowFocusTest, MinimisedWindowRestoredIsTheFirstWhoseTitleMatches) {
    struct Case {
        const char* name;
        std::string clickedTitle;
        std::optional<CGWindowID> restored;
    };
    const CGWindowID first = world.openWindow(mail, {.title = "Report"});
    const CGWindowID second = world.openWindow(mail, {.title = "Report"});
    world.minimize(first);
    world.minimize(second);
    // "AXWindows" lists front to back: the second one first.
    const std::vector<Case> cases = {
        {"same title: the first in the list, whichever was clicked", "Report", second},
        {"an empty title matches any minimised window", "", second},
        {"no title matches: only the activation", "Budget", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowInfo clicked = infoOf(first);
        // These fields carry no library record, so only the title can pick the window.
        auto fields = WindowInfo::Fields{.id = first,
                                         .title = c.clickedTitle,
                                         .frame = clicked.frame(),
                                         .isMinimized = true,
                                         .pid = mail};
        world.clearJournal();
        vistrel::focusWindowManually(WindowInfo(fields), app);
        runtime.advance(1s);
        EXPECT_TRUE(world.window(first)->minimized);
        EXPECT_EQ(!world.window(second)->minimized, c.restored == second);
        EXPECT_TRUE(journalHas("appkit activate options=0"));
        // The second window is minimised again so that every case starts from the same state.
        world.minimize(second);
    }
}

// Matching

TEST_F(WindowFocusTest, MatchPrefersTheWindowNumberThenAFrameWithin4PointsAndATitle) {
    // Drafts precedes inbox with the same frame, so a frame match alone would find drafts. The
    // cases show the frame bound is strict: 3.9 points matches, 4 does not. A given empty title
    // finds no element that has a title.
    const auto frame = world.window(inbox)->frame;  // drafts has the same frame and another title
    struct Case {
        const char* name;
        CGWindowID id;
        double shift;  // added to the frame's x
        std::string title;
        std::optional<CGWindowID> match;
    };
    const std::vector<Case> cases = {
        {"the window number wins over an earlier frame match", inbox, 0, "Drafts", inbox},
        {"frame and title", 99999, 3.9, "Inbox", inbox},
        {"frame exactly 4 points off", 99999, 4, "Inbox", std::nullopt},
        {"frame and another title", 99999, 0, "Sent", std::nullopt},
        {"an empty title matches only an element without one", 99999, 0, "", std::nullopt},
    };
    // In "AXWindows" order: drafts first.
    const std::vector<ax::AXUIElementRef> elements = {world.windowElement(drafts),
                                                      world.windowElement(inbox)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cg::CGRect shifted = frame;
        shifted.origin.x += c.shift;
        const WindowInfo info({.id = c.id, .title = c.title, .frame = shifted, .pid = mail});
        const auto found = vistrel::matchAXWindowForInfo(elements, info);
        if (c.match) {
            EXPECT_TRUE(cf::CFEqual(found, world.windowElement(*c.match)));
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
    // With drafts untitled, the empty given title matches drafts, the first element in the list.
    world.setTitle(drafts, std::nullopt);
    const WindowInfo untitled({.id = 99999, .title = "", .frame = frame, .pid = mail});
    EXPECT_TRUE(cf::CFEqual(vistrel::matchAXWindowForInfo(elements, untitled),
                            world.windowElement(drafts)));
}

// Equal text matches, including canonically equivalent forms such as a precomposed "é" against "e"
// plus a combining accent. A missing or empty title on either side matches. A failing title read
// also counts as a match.
TEST_F(WindowFocusTest, TitlesMatchWhenEqualAsTextOrEitherIsEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> own;  // absent: "AXTitle" has no value
        std::string given;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"equal", "Inbox", "Inbox", true},
        {"different", "Inbox", "Drafts", false},
        {"canonically equivalent", "Caf\u00e9", "Cafe\u0301", true},
        {"element without a title", std::nullopt, "Inbox", true},
        {"element with an empty title", "", "Inbox", true},
        {"empty given title", "Inbox", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.setTitle(inbox, c.own);
        EXPECT_EQ(vistrel::axTitleMatches(world.windowElement(inbox), c.given), c.matches);
    }
    world.accessibility().failAttribute(world.windowElement(inbox), ax::kAXTitleAttribute,
                                        ax::kAXErrorFailure);
    EXPECT_TRUE(vistrel::axTitleMatches(world.windowElement(inbox), "Inbox"));
}

}  // namespace
