/*
 * Checks the window rules of vexilo::WindowEnumerator against a simulated desktop that holds one
 * Mail window titled Inbox. Each test changes that window's World first: it overrides or fails
 * accessibility attributes, answers or fails window-server calls, resizes, retitles, hides or
 * closes. It then asks the enumerator one question, such as whether the window is standard,
 * eligible, accepted, matched to an id, matched by title or still valid. The answer is compared
 * with the expected verdict and, in some tests, with the captured debug log or the World's call
 * journal. Table-driven tests clear their overrides after each case, so the next case starts from
 * the window as the fixture opened it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AX.h"
#include "platform/cf/CF.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/WindowEnumerator.h"

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
using vexilo::CGWindowDescriptor;
using vexilo::OffScreenWindows;
using vexilo::WindowAcceptance;

using platform::cg::CGWindowID;

namespace {

// Non-finite values feed the cases that show which geometry reads let NaN or infinity through and
// which reject them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Wraps a point as an accessibility value of point type. Tests also hand it over as a size, where
// the enumerator treats the mismatched type like a missing value and the window passes.
cf::TypeRef point(double x, double y) {
    const cg::CGPoint p{x, y};
    return ax::AXValueCreate(ax::kAXValueCGPointType, &p);
}
// Wraps a size as an accessibility value of size type. It is also given as a position with
// infinite sides: the position check, which rejects infinite points, ignores it because it is not
// a point.
cf::TypeRef size(double w, double h) {
    const cg::CGSize s{w, h};
    return ax::AXValueCreate(ax::kAXValueCGSizeType, &s);
}

// Alpha defaults to fully opaque and onScreen to false, so a descriptor describes an off-screen
// window unless the test says otherwise. The acceptance tests depend on that default.
CGWindowDescriptor descriptor(CGWindowID id, std::optional<std::string> title, cg::CGRect bounds,
                              double alpha = 1.0, bool onScreen = false) {
    return CGWindowDescriptor({id, std::move(title), bounds, 0, 0, alpha, onScreen});
}

// Members are initialised in declaration order, which the fields rely on: mail is launched before
// inboxID opens its window, and inbox is looked up from inboxID. The log capture is built before
// any rule runs, so it sees every line the enumerator writes during a test.
class WindowEnumeratorTest : public testsupport::DesktopFixture {
  protected:
    // Gives `attribute` of `element` this value (null: no value) or fails it with this error.
    using Answer = std::variant<cf::TypeRef, ax::AXError>;
    // An override or failure stays on the element until clearOverride is called, so table-driven
    // callers must clear each attribute they answered before the next case runs.
    void answer(const ax::AXUIElementRef& element, std::string_view attribute, const Answer& a) {
        if (auto* value = std::get_if<cf::TypeRef>(&a)) {
            world.accessibility().overrideAttribute(element, attribute, *value);
        } else {
            world.accessibility().failAttribute(element, attribute, std::get<ax::AXError>(a));
        }
    }

    // Looks the application up by pid on each call, so the result follows the current state of the
    // World, for example after a hide.
    platform::appkit::NSRunningApplicationRef app() const {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(
            mail);
    }

    // A default-constructed enumerator; every rule under test is called on it directly.
    vexilo::WindowEnumerator rules;
    testsupport::LogCapture log;
    // A reference into the capture's lines, so it always shows the lines logged so far, not a
    // snapshot.
    std::vector<std::string>& logged = log.lines;
    pid_t mail = world.launchApp({.name = "Mail"});
    CGWindowID inboxID =
        world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(10, 20, 800, 600)});
    ax::AXUIElementRef inbox = world.windowElement(inboxID);
};

// Standard-window test

TEST_F(WindowEnumeratorTest, StandardWindowTestDecidesAtTheFirstDecisiveRead) {
    // The error that the cases use to make a read fail.
    const ax::AXError cannot = ax::kAXErrorCannotComplete;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, Answer>> answers;
        bool standard;
    } cases[] = {
        {"a plain window", {}, true},
        {"role cannot be read", {{"AXRole", cannot}}, false},
        {"role without a value", {{"AXRole", cf::TypeRef()}}, false},
        {"another role", {{"AXRole", cf::makeString("AXSheet")}}, false},
        {"only the role can be read",
         {{"AXSubrole", cannot}, {"AXSize", cannot}, {"AXPosition", cannot}},
         true},
        {"floating window", {{"AXSubrole", cf::makeString("AXFloatingWindow")}}, false},
        {"dialog", {{"AXSubrole", cf::makeString("AXDialog")}}, true},
        {"subrole of another type passes", {{"AXSubrole", cf::makeNumber(1)}}, true},
        {"99.9 points wide", {{"AXSize", size(99.9, 500)}}, false},
        {"99.9 points high", {{"AXSize", size(500, 99.9)}}, false},
        {"exactly 100 by 100", {{"AXSize", size(100, 100)}}, true},
        {"NaN width passes", {{"AXSize", size(kNaN, 500)}}, true},
        {"size that is a point passes", {{"AXSize", point(1, 1)}}, true},
        {"infinite x", {{"AXPosition", point(kInf, 0)}}, false},
        {"NaN y", {{"AXPosition", point(0, kNaN)}}, false},
        {"negative position", {{"AXPosition", point(-3000, -20)}}, true},
        {"position that is a size", {{"AXPosition", size(kInf, kInf)}}, true},
    };
    // The cases show the order of the checks. A role that is missing, unreadable or other than a
    // window decides false at once. Once the role passes, failing subrole, size or position reads
    // do not reject. A floating-window subrole rejects, while a dialog subrole or a non-string
    // subrole passes. A width of 99.9 is rejected and exactly 100 is accepted, so 100 by 100 is
    // the smallest size that passes. NaN sizes pass because every comparison with NaN is false,
    // whereas a NaN or infinite position rejects the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [attribute, a] : c.answers) answer(inbox, attribute, a);
        EXPECT_EQ(rules.isStandardWindow(inbox), c.standard);
        for (const auto& [attribute, a] : c.answers)
            world.accessibility().clearOverride(inbox, attribute);
    }
}

// Eligibility

TEST_F(WindowEnumeratorTest, EligibilityNeedsSizeOpacityAndTheNormalLevel) {
    struct Case {
        const char* name;
        cg::CGSize size;
        double alpha;
        std::optional<std::int32_t> level;  // absent: the query fails
        bool eligible;
    } cases[] = {
        {"a plain window", {800, 600}, 1.0, 0, true},
        {"99.9 points wide", {99.9, 600}, 1.0, 0, false},
        {"99.9 points high", {800, 99.9}, 1.0, 0, false},
        {"exactly 100 by 100", {100, 100}, 1.0, 0, true},
        {"NaN side passes", {kNaN, 600}, 1.0, 0, true},
        {"alpha exactly 0.01", {800, 600}, 0.01, 0, false},
        {"alpha 0.011", {800, 600}, 0.011, 0, true},
        {"below the normal level", {800, 600}, 1.0, -20, false},
        {"floating level", {800, 600}, 1.0, 3, true},
        {"level query fails: level 0", {800, 600}, 1.0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case either answers or fails the level call, so no case inherits the previous
        // case's level.
        if (c.level) {
            world.windowServer().overrideWindowServerCall("CGSGetWindowLevel", inboxID,
                                                          cf::makeNumber(*c.level));
        } else {
            world.windowServer().failWindowServerCall("CGSGetWindowLevel", inboxID,
                                                      cg::kCGErrorFailure);
        }
        // Only the size, alpha and level vary here. An alpha of exactly 0.01 is rejected and 0.011
        // passes, so alpha must be strictly above 0.01. Level -20 is rejected and 3 passes. A
        // failed level query counts as level 0 and passes.
        const auto d = descriptor(inboxID, "Inbox", {{0, 0}, c.size}, c.alpha);
        EXPECT_EQ(rules.isEligibleWindow(inboxID, d), c.eligible);
    }
}

// Acceptance

class AcceptanceTest : public WindowEnumeratorTest {
  protected:
    // Calls both entry points with the same inputs and checks that they agree: the boolean is true
    // exactly when the detailed verdict is accepted. Both calls can log, so a rejection may appear
    // twice in the log; tests read only its front or back.
    WindowAcceptance verdict(const CGWindowDescriptor& d, const std::set<vexilo::SpaceID>& onScreen,
                             OffScreenWindows offScreen = OffScreenWindows::reject) {
        const auto accepted = rules.acceptWindow(inbox, inboxID, d, *app(), onScreen, offScreen);
        const auto result = rules.acceptance(inbox, inboxID, d, *app(), onScreen, offScreen);
        EXPECT_EQ(accepted, result == WindowAcceptance::accepted);
        return result;
    }
    // Matches the bracketed part of the ghost log lines for the Inbox window.
    std::string details() const { return "id=" + std::to_string(inboxID) + ", app=Mail"; }

    // The set of visible Spaces, holding only the desktop Space, on which the Inbox window starts.
    const std::set<vexilo::SpaceID> desktopShows{sim::kDesktopSpace};
    // The two descriptors differ only in the onScreen flag.
    CGWindowDescriptor onScreen =
        descriptor(inboxID, "Inbox", cg::CGRectMake(10, 20, 800, 600), 1.0, true);
    CGWindowDescriptor offScreen =
        descriptor(inboxID, "Inbox", cg::CGRectMake(10, 20, 800, 600), 1.0, false);
};

// An on-screen window is accepted whatever the visible Spaces and even when the window is on no
// Space, and none of this logs anything.
TEST_F(AcceptanceTest, WindowMarkedOnScreenIsAlwaysAccepted) {
    EXPECT_EQ(verdict(onScreen, desktopShows), WindowAcceptance::accepted);
    EXPECT_EQ(verdict(onScreen, {}), WindowAcceptance::accepted);
    world.windowServer().setWindowSpaces(inboxID, {});
    EXPECT_EQ(verdict(onScreen, {}), WindowAcceptance::accepted);
    EXPECT_TRUE(logged.empty());
}

// Off screen but on a visible Space is a ghost whether or not off-screen windows are allowed, and
// the first log line names the window.
TEST_F(AcceptanceTest, OffScreenWindowOnAVisibleSpaceIsAGhostEvenWhenOffScreenWindowsAreAllowed) {
    EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::ghost);
    EXPECT_EQ(verdict(offScreen, desktopShows, OffScreenWindows::allow), WindowAcceptance::ghost);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "DEBUG Rejecting ghost window [" + details() + "]");
}

// Each flag is set and cleared before the next one, so exactly one of minimised, full screen and
// hidden holds at a time. Each one alone accepts the window on a visible Space, on a hidden Space
// or on none.
TEST_F(AcceptanceTest, MinimisedFullScreenOrHiddenWindowsAreAcceptedWhateverTheirSpaces) {
    // A new Space that is not in desktopShows, so a window placed on it is on no visible Space.
    const sim::SpaceID hidden = world.windowServer().addSpace({});
    for (const auto& spaces : {std::vector<sim::SpaceID>{sim::kDesktopSpace},
                               std::vector<sim::SpaceID>{hidden}, std::vector<sim::SpaceID>{}}) {
        SCOPED_TRACE(spaces.size() == 0    ? "no Space"
                     : spaces[0] == hidden ? "hidden Space"
                                           : "visible Space");
        world.windowServer().setWindowSpaces(inboxID, spaces);
        world.accessibility().overrideAttribute(inbox, "AXMinimized", cf::booleanTrue());
        EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::accepted);
        world.accessibility().clearOverride(inbox, "AXMinimized");
        world.accessibility().overrideAttribute(inbox, "AXFullScreen", cf::booleanTrue());
        EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::accepted);
        world.accessibility().clearOverride(inbox, "AXFullScreen");
        world.hide(mail);
        EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::accepted);
        world.unhide(mail);
    }
    EXPECT_TRUE(logged.empty());
}

// A failed AXMinimized read and a string AXFullScreen both read as false, so the off-screen window
// on a visible Space stays a ghost.
TEST_F(AcceptanceTest, UnreadableFlagsCountAsFalse) {
    world.accessibility().failAttribute(inbox, "AXMinimized", ax::kAXErrorCannotComplete);
    world.accessibility().overrideAttribute(inbox, "AXFullScreen", cf::makeString("yes"));
    EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::ghost);
}

TEST_F(AcceptanceTest,
       WithNoVisibleSpaceAWindowOnSomeSpaceIsStaleUnlessOffScreenWindowsAreAllowed) {
    // With no visible Space at all, a window that is on some Space is rejected as stale, and the
    // rejection is logged.
    EXPECT_EQ(verdict(offScreen, {}), WindowAcceptance::staleSpace);
    EXPECT_EQ(logged.back(),
              "DEBUG Rejecting ghost window with stale space ID [" + details() + "]");
    // Allowing off-screen windows turns the stale verdict into acceptance, unlike the ghost case.
    EXPECT_EQ(verdict(offScreen, {}, OffScreenWindows::allow), WindowAcceptance::accepted);
    // Visible Spaces that the window is not on make it stale too.
    EXPECT_EQ(verdict(offScreen, {7, 8}), WindowAcceptance::staleSpace);
}

TEST_F(AcceptanceTest, OffScreenWindowInNoSpaceIsAcceptedOnlyAsTheMainWindow) {
    world.windowServer().setWindowSpaces(inboxID, {});
    // A fresh window in the simulation reads as main, so it passes here.
    EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::accepted);  // the main window
    world.accessibility().overrideAttribute(inbox, "AXMain", cf::booleanFalse());
    // Setting AXMain to false rejects the window, and the log line shows the onScreen flag and an
    // empty Space list.
    EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::notMainWindow);
    EXPECT_EQ(logged.back(), "DEBUG Window rejected by acceptance criteria [id=" +
                                 std::to_string(inboxID) + ", onScreen=false, spaces=[]]");
    world.accessibility().failAttribute(inbox, "AXMain", ax::kAXErrorCannotComplete);
    // An unreadable AXMain counts as not main too.
    EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::notMainWindow);
    // The Space query is failed before the window is put back on the desktop Space. Because the
    // verdict below is accepted with AXMain cleared again, the failure wins over the stored Space
    // list.
    world.windowServer().failWindowServerCall("CGSCopySpacesForWindows", inboxID,
                                              cg::kCGErrorFailure);
    world.accessibility().clearOverride(inbox, "AXMain");
    world.windowServer().setWindowSpaces(inboxID, {sim::kDesktopSpace});
    // A Space query without an answer puts the window in no Space.
    EXPECT_EQ(verdict(offScreen, desktopShows), WindowAcceptance::accepted);
}

// Window-id matching

class MatchTest : public WindowEnumeratorTest {
  protected:
    // Matches the Inbox element against the candidates. By default nothing is excluded.
    std::optional<CGWindowID> match(const std::vector<CGWindowDescriptor>& candidates,
                                    const std::set<CGWindowID>& excluded = {}) {
        return rules.matchWindowID(inbox, candidates, excluded);
    }
    // far shares no area with the Inbox frame, and same equals it exactly, so each candidate
    // matches by frame or by nothing.
    static constexpr cg::CGRect far = cg::CGRectMake(900, 900, 300, 300);
    static constexpr cg::CGRect same = cg::CGRectMake(10, 20, 800, 600);
};

// Trace: the element title "  Inbox \n" and the candidate " Inbox" are equal once trimmed, so
// candidate 2 beats candidate 1 whose frame is identical; trimming must apply to both sides, since
// containment ranks after the frame. In the second call the frame beats the contained title, and
// the third call shows that containment ignores case. The last call finds a candidate without a
// title and no frame match, so it finds nothing.
TEST_F(MatchTest, PrefersExactTitleThenFrameThenContainment) {
    world.setTitle(inboxID, "  Inbox \n");
    EXPECT_EQ(match({descriptor(1, "Other", same), descriptor(2, " Inbox", far)}), 2u);
    EXPECT_EQ(match({descriptor(1, "My Inbox folder", far), descriptor(2, "Else", same)}), 2u);
    EXPECT_EQ(match({descriptor(1, "Else", far), descriptor(2, "My INBOX folder", far)}), 2u);
    // The exact test is case-sensitive: "INBOX" is found only by containment, after the frame.
    EXPECT_EQ(match({descriptor(1, "INBOX", far), descriptor(2, "Else", same)}), 2u);
    EXPECT_EQ(match({descriptor(1, std::nullopt, far), descriptor(2, "Else", far)}), std::nullopt);
}

// With no title only the frame can match. Origin 12,18 and size 802 by 598 are each 2 points off
// the 10,20,800,600 frame and match. An x of 12.01 is 2.01 off and a height of 597.9 is 2.1 off,
// so neither matches.
TEST_F(MatchTest, FrameMatchesWithinTwoPointsOnEachSide) {
    world.setTitle(inboxID, std::nullopt);
    EXPECT_EQ(match({descriptor(1, "A", cg::CGRectMake(12, 18, 802, 598))}), 1u);
    EXPECT_EQ(match({descriptor(1, "A", cg::CGRectMake(12.01, 20, 800, 600))}), std::nullopt);
    EXPECT_EQ(match({descriptor(1, "A", cg::CGRectMake(10, 20, 800, 597.9))}), std::nullopt);
}

// A zero-size element is not matched by frame, even against a candidate with the same origin and
// zero size, but a title still finds candidate 2. A missing position or an unreadable size
// likewise turns off frame matching.
TEST_F(MatchTest, ElementOfSizeZeroOrWithoutPositionIsMatchedByTitleOnly) {
    world.resizeWindow(inboxID, {0, 0});
    const auto zero = descriptor(1, "Other", cg::CGRectMake(10, 20, 0, 0));
    EXPECT_EQ(match({zero}), std::nullopt);
    EXPECT_EQ(match({zero, descriptor(2, "Inbox", far)}), 2u);
    world.resizeWindow(inboxID, {800, 600});
    world.accessibility().overrideAttribute(inbox, "AXPosition", nullptr);
    EXPECT_EQ(match({descriptor(1, "Other", same)}), std::nullopt);
    world.accessibility().clearOverride(inbox, "AXPosition");
    world.accessibility().failAttribute(inbox, "AXSize", ax::kAXErrorCannotComplete);
    EXPECT_EQ(match({descriptor(1, "Other", same)}), std::nullopt);
}

// Excluding inboxID leaves candidate 2, found by title, and excluding both leaves nothing.
// windowID returns the element's own reported id even when that id is excluded. Once that report
// is 0 it falls back to matching, which skips the excluded id and picks 2.
TEST_F(MatchTest, ExcludedIdsAreNeverMatchedButADirectIdIsAnsweredAnyway) {
    const std::vector<CGWindowDescriptor> candidates = {descriptor(inboxID, "Inbox", same),
                                                        descriptor(2, "Inbox", far)};
    EXPECT_EQ(match(candidates, {inboxID}), 2u);
    EXPECT_EQ(match(candidates, {inboxID, 2}), std::nullopt);
    EXPECT_EQ(rules.windowID(inbox, candidates, {inboxID}), inboxID);
    world.accessibility().overrideAttribute(inbox, "_AXUIElementGetWindow", cf::makeNumber(0));
    EXPECT_EQ(rules.windowID(inbox, candidates, {inboxID}), 2u);
}

// The composed and decomposed forms of the accented letter compare equal in both the exact and the
// containment test. Dropping the accent breaks the match.
TEST_F(MatchTest, TitlesWithAccentsMatchInComposedAndDecomposedForm) {
    world.setTitle(inboxID, "Caf\u00e9 menu");                                 // composed
    EXPECT_EQ(match({descriptor(1, "Cafe\u0301 menu", far)}), 1u);             // exact, decomposed
    EXPECT_EQ(match({descriptor(1, "Le CAFE\u0301 MENU du jour", far)}), 1u);  // contained
    EXPECT_EQ(match({descriptor(1, "Cafe menu", far)}), std::nullopt);         // no accent
}

// Title comparison

TEST_F(WindowEnumeratorTest, TitlesMatchByWordOverlapOrContainment) {
    // Each case is checked in both argument orders, so the rule must be symmetric. Trace of the
    // overlap threshold: 9 shared words out of 10 is 0.9 and matches, and 8 out of 9, about 0.89,
    // does not. Two of three words match only when one title contains the other. Empty titles
    // never match, not even each other.
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool matches;
    } cases[] = {
        {"same words, other order and case", "Budget 2024 Final", "final BUDGET 2024", true},
        {"two of three words, contained", "Project Plan Draft", "Project Plan", true},
        {"two of three words, not contained", "Project Plan Draft", "Plan Project", false},
        {"nine of ten words", "a b c d e f g h i j", "a b c d e f g h i k", true},
        {"eight of nine words", "a b c d e f g h i", "a b c d e f g h x", false},
        {"repeated spaces are no words", "Quarterly  review ", "review quarterly", true},
        {"different titles", "Inbox", "Outbox", false},
        {"an empty title is contained in nothing", "", "Inbox", false},
        {"two empty titles", "", "", false},
        {"accents composed and decomposed", "R\u00e9sum\u00e9 final", "re\u0301sume\u0301 FINAL",
         true},
        {"accented capitals lowercased", "\u00c9T\u00c9 2024", "\u00e9t\u00e9 2024", true},
        {"decomposed title inside a composed one", "Le Caf\u00e9 du coin", "cafe\u0301", true},
        {"an accent is not its bare letter", "Caf\u00e9", "Cafe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules.titlesMatch(c.a, c.b), c.matches);
        EXPECT_EQ(rules.titlesMatch(c.b, c.a), c.matches);
    }
}

// Validity

TEST_F(WindowEnumeratorTest, RecordedMinimisedOrHiddenWindowIsValidWithoutAnyPlatformCall) {
    // The window is closed and the journal cleared first, so a true answer can only come from the
    // recorded flags. The empty journal proves that no platform call was made, and without either
    // flag the closed window is invalid.
    world.closeWindow(inboxID);
    world.clearJournal();
    EXPECT_TRUE(rules.isValidElement(inbox, {.isMinimized = true}));
    EXPECT_TRUE(rules.isValidElement(inbox, {.isOwnerHidden = true}));
    EXPECT_TRUE(world.journal().empty());
    EXPECT_FALSE(rules.isValidElement(inbox, {}));
}

TEST_F(WindowEnumeratorTest, ValidityFollowsGeometryThenTheApplicationsWindowList) {
    // A second listed window whose id the Inbox element can be made to report.
    const CGWindowID otherID = world.openWindow(mail, {.title = "Other"});
    // The same error as in the standard-window cases, here on geometry and pid reads.
    const ax::AXError cannot = ax::kAXErrorCannotComplete;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, Answer>> answers;
        bool valid;
    } cases[] = {
        {"live window", {}, true},
        {"position cannot complete", {{"AXPosition", cannot}}, false},
        {"size cannot complete", {{"AXSize", cannot}}, false},
        {"no position, but listed", {{"AXPosition", cf::TypeRef()}}, true},
        {"no size, listed under its id", {{"AXSize", cf::TypeRef()}}, true},
        {"no position, and its id belongs to another listed window",
         {{"AXPosition", cf::TypeRef()}, {"_AXUIElementGetWindow", cf::makeNumber(otherID)}},
         true},
        {"no position, an unknown id, but equal to a listed element",
         {{"AXPosition", cf::TypeRef()}, {"_AXUIElementGetWindow", cf::makeNumber(77)}},
         true},
        {"no position, process id cannot complete",
         {{"AXPosition", cf::TypeRef()}, {"AXUIElementGetPid", cannot}},
         false},
        {"no position, process id fails otherwise",
         {{"AXPosition", cf::TypeRef()}, {"AXUIElementGetPid", ax::kAXErrorFailure}},
         false},
    };
    // Trace of the cases: a position or size read that cannot complete makes the element invalid
    // at once. A read without a value instead falls back to the application's window list. There
    // the element is valid when it is listed, when its id belongs to a listed window, or when it
    // equals a listed element even under an unknown id. A failing pid read makes it invalid
    // whatever the error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [attribute, a] : c.answers) answer(inbox, attribute, a);
        EXPECT_EQ(rules.isValidElement(inbox, {}), c.valid);
        for (const auto& [attribute, a] : c.answers)
            world.accessibility().clearOverride(inbox, attribute);
    }
    // Across all nine cases exactly one line starting with isValidElement is logged, and the log
    // holds the operationFailed line.
    ASSERT_EQ(log.linesStartingWith("isValidElement").size(), 1u);
    EXPECT_TRUE(
        std::ranges::find(logged, "DEBUG isValidElement validation failed [operationFailed]") !=
        logged.end());
}

TEST_F(WindowEnumeratorTest, WindowNotInTheListIsValidOnlyWhenAListedWindowSharesItsId) {
    // A closed window without recorded flags is invalid.
    world.closeWindow(inboxID);
    EXPECT_FALSE(rules.isValidElement(inbox, {}));

    // Opened outside the application's window list, so only a shared id can make it valid.
    const CGWindowID unlistedID =
        world.openWindow(mail, {.title = "Unlisted", .listedInAXWindows = false});
    const CGWindowID listedID = world.openWindow(mail, {.title = "Listed"});
    const auto unlisted = world.windowElement(unlistedID);
    // Without a position the element falls back to the window list, where it is neither listed nor
    // sharing an id.
    world.accessibility().overrideAttribute(unlisted, "AXPosition", nullptr);
    EXPECT_FALSE(rules.isValidElement(unlisted, {}));
    // A window id of 0 counts like any other: a listed window answering 0 matches.
    world.accessibility().overrideAttribute(unlisted, "_AXUIElementGetWindow", cf::makeNumber(0));
    // Both elements now report 0, so the unlisted one shares an id with a listed window.
    world.accessibility().overrideAttribute(world.windowElement(listedID), "_AXUIElementGetWindow",
                                            cf::makeNumber(0));
    EXPECT_TRUE(rules.isValidElement(unlisted, {}));
    // If the window list cannot be read, the fallback cannot find the window.
    world.accessibility().failAttribute(vexilo::application(mail), "AXWindows",
                                        ax::kAXErrorCannotComplete);
    EXPECT_FALSE(rules.isValidElement(unlisted, {}));
    // After the application quits, the element is invalid as well.
    world.quit(mail);
    EXPECT_FALSE(rules.isValidElement(unlisted, {}));
}

}  // namespace
