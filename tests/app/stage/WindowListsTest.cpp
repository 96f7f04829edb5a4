/*
 * Checks the window lists the panel builds from the library's records, using a test store whose
 * records can belong to any application and are filtered by owner PID. Each query runs
 * `windowsForApp` or `windowsForGroup` to completion through `onMain`, against the fixture's
 * simulated window server and accessibility. The cases cover the size and subrole rules, minimised
 * windows under the user default or an override, front-to-back order and the single active window,
 * Space marks when queries fail, the record's fields and title fallback, the preview refresh left
 * running, and a group's windows in tile order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/stage/WindowLists.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGError.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/Sleep.h"
#include "tests/app/stage/StageFixture.h"
#include "tests/support/ConfigDirectory.h"

namespace {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using vexilo::CapturedWindow;
using vistrel::WindowInfo;

// The library's store as the lists see it: the records a test put there, most recent first,
// and a preview refresh that takes a minute.
class StoredWindows final : public vistrel::WindowLibrary {
  public:
    // Keeps the stored order and drops records whose owner PID is not the asked application's, so
    // one shared `records` list can serve every application launched in a test.
    rt::Task<std::vector<CapturedWindow>> windows(appkit::NSRunningApplicationRef app) override {
        std::vector<CapturedWindow> out;
        for (const auto& r : records) {
            if (r.ownerPID() == app->processIdentifier()) out.push_back(r);
        }
        co_return out;
    }
    // Counts the start before the one-minute sleep on the test runtime and the finish after it. A
    // start without a finish shows that the caller launched the refresh without awaiting it.
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef) override {
        ++refreshesStarted;
        co_await rt::sleep(1min);
        ++refreshesFinished;
    }

    // The test's order here is the library's order, most recent interaction first.
    std::vector<CapturedWindow> records;
    int refreshesStarted = 0;
    int refreshesFinished = 0;
};

class WindowListsTest : public testsupport::StageFixture {
  protected:
    // Puts the windows' records in the store, in this order (most recent first).
    void store(const std::vector<CGWindowID>& ids) {
        // Cleared first, so each call leaves only the given windows in the store and no record
        // from an earlier case or step stays listed.
        library->records.clear();
        for (CGWindowID id : ids) library->records.push_back(recordOf(id));
    }

    // An empty `showMinimized` leaves the list to read the user default; a value overrides it, as
    // the minimised-window cases show.
    std::vector<WindowInfo> windowsOf(pid_t pid, std::optional<bool> showMinimized = {}) {
        auto app = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
        return onMain(vistrel::windowsForApp(library, app, showMinimized));
    }

    static std::vector<CGWindowID> idsOf(const std::vector<WindowInfo>& infos) {
        std::vector<CGWindowID> out;
        for (const auto& info : infos) out.push_back(info.id());
        return out;
    }

    // A missing id fails the current test through `EXPECT_NE`.
    static const WindowInfo& find(const std::vector<WindowInfo>& infos, CGWindowID id) {
        auto it = std::ranges::find_if(infos, [&](const auto& i) { return i.id() == id; });
        EXPECT_NE(it, infos.end());
        return *it;
    }

    // For their absent-key rows, the minimised-window cases pass a null value here.
    static void setShowMinimized(cf::TypeRef value) {
        platform::foundation::NSUserDefaults::standardUserDefaults().setObject(
            vistrel::kShowMinimizedWindowsKey, std::move(value));
    }

    // Shared with the lists under test, which read `records` and bump the refresh counters.
    std::shared_ptr<StoredWindows> library = std::make_shared<StoredWindows>();
    pid_t mail = world.launchApp({.name = "Mail"});
    // Space 1 is the current Space in these cases; `other` is an added Space that serves as a
    // Space not shown.
    sim::SpaceID other = world.windowServer().addSpace({});
};

// Boundaries traced through the table: 100 x 60 is kept and 99.9 or 59.9 is not, so both sides are
// inclusive minimums. A minimised window skips the size rule but not the subrole rule. A dialog
// passes, while floating and system dialogs are dropped. A subrole that is missing, fails to read
// or is not a string keeps the window.
TEST_F(WindowListsTest, KeepsOnlyWindowsThePanelMayShow) {
    struct Case {
        const char* name;
        cg::CGSize size;
        std::optional<std::string> subrole;
        bool minimized;
        // Run after the window is opened and minimised, so it overrides what the window was opened
        // with.
        std::function<void(sim::World&, CGWindowID)> fault;  // may be empty
        bool kept;
    };
    // Makes the subrole read back as `value` (a number, or null) in place of the
    // `AXFloatingWindow` the window was opened with. Those rows then show that an unusable value
    // keeps the window, where the opened subrole would drop it.
    auto subroleReads = [](cf::TypeRef value) {
        return [value](sim::World& w, CGWindowID id) {
            w.accessibility().overrideAttribute(w.windowElement(id), ax::kAXSubroleAttribute,
                                                value);
        };
    };
    // Makes every subrole read of the window fail with `kAXErrorFailure`.
    auto subroleFails = [](sim::World& w, CGWindowID id) {
        w.accessibility().failAttribute(w.windowElement(id), ax::kAXSubroleAttribute,
                                        ax::kAXErrorFailure);
    };
    const std::string standard = "AXStandardWindow";
    const std::vector<Case> cases = {
        {"exactly 100 x 60", {100, 60}, standard, false, {}, true},
        {"99.9 wide", {99.9, 60}, standard, false, {}, false},
        {"59.9 high", {100, 59.9}, standard, false, {}, false},
        {"minimised skips the size test", {10, 10}, standard, true, {}, true},
        {"a dialog", {400, 300}, "AXDialog", false, {}, true},
        {"a floating window", {400, 300}, "AXFloatingWindow", false, {}, false},
        {"a system dialog", {400, 300}, "AXSystemDialog", false, {}, false},
        {"minimised does not skip the subrole test",
         {400, 300},
         "AXFloatingWindow",
         true,
         {},
         false},
        {"no subrole value", {400, 300}, std::nullopt, false, {}, true},
        {"subrole unreadable", {400, 300}, "AXFloatingWindow", false, subroleFails, true},
        {"subrole not a string",
         {400, 300},
         "AXFloatingWindow",
         false,
         subroleReads(cf::makeNumber(1)),
         true},
        {"subrole read without a value",
         {400, 300},
         "AXFloatingWindow",
         false,
         subroleReads(nullptr),
         true},
    };
    // Each case opens its own window, stores only it and closes it at the end, so a case never
    // sees an earlier case's window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id =
            world.openWindow(mail, {.frame = cg::CGRect{{100, 100}, c.size}, .subrole = c.subrole});
        if (c.minimized) world.minimize(id);
        if (c.fault) c.fault(world, id);
        store({id});
        // One entry if the window passes the rules, none if not.
        EXPECT_EQ(idsOf(windowsOf(mail)).size(), c.kept ? 1u : 0u);
        world.closeWindow(id);
    }
}

// A record the window server does not list stays only if its window is minimised. The unknown id
// 77777 is dropped, and the minimised window survives even when the server's list cannot be read
// at all.
TEST_F(WindowListsTest, WindowsTheWindowServerDoesNotListStayOnlyWhenMinimised) {
    const CGWindowID shown = world.openWindow(mail, {.title = "Shown"});
    const CGWindowID minimized = world.openWindow(mail, {.title = "Minimised"});
    world.minimize(minimized);
    store({shown, minimized});
    // A record of a window the window server has never heard of, not minimised.
    library->records.push_back(CapturedWindow({.id = 77777,
                                               .ownerPID = mail,
                                               .bounds = cg::CGRectMake(0, 0, 800, 600),
                                               .axElement = ax::AXUIElement::make(mail, 900)}));
    // Front to back: the minimised window was opened last.
    EXPECT_EQ(idsOf(windowsOf(mail)), (std::vector<CGWindowID>{minimized, shown}));

    // With no list from the window server, the shown window can no longer be confirmed and drops
    // out; the minimised record remains.
    world.windowServer().setWindowListAvailable(false);
    EXPECT_EQ(idsOf(windowsOf(mail)), (std::vector<CGWindowID>{minimized}));
}

// The lists read the setting straight from the user defaults, yet as the settings model reads
// it: a number 0 or 1 is that Boolean, anything else that is no Boolean means shown.
TEST_F(WindowListsTest, MinimisedWindowsFollowTheDefaultAsTheSettingsModelReadsItUnlessOverridden) {
    struct Case {
        const char* name;
        std::optional<cf::TypeRef> stored;  // absent: the key is not there
        std::optional<bool> override;
        bool shown;
    };
    // Traced: 0 and 1, whether stored as integers or doubles, read as false and true. Values like
    // 2, 0.5, NaN or a string read as shown, as does an absent key. An override wins in either
    // direction.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, true},
        {"stored true", cf::makeBoolean(true), std::nullopt, true},
        {"stored false", cf::makeBoolean(false), std::nullopt, false},
        {"the integer 0 is false", cf::makeNumber(0), std::nullopt, false},
        {"the integer 1 is true", cf::makeNumber(1), std::nullopt, true},
        {"the double 0.0 is false", cf::makeNumber(0.0), std::nullopt, false},
        {"the double 1.0 is true", cf::makeNumber(1.0), std::nullopt, true},
        {"2 is no Boolean", cf::makeNumber(2), std::nullopt, true},
        {"0.5 is no Boolean", cf::makeNumber(0.5), std::nullopt, true},
        {"NaN is no Boolean", cf::makeNumber(std::nan("")), std::nullopt, true},
        {"a string is no Boolean", cf::makeString("NO"), std::nullopt, true},
        {"override shows over a stored false", cf::makeBoolean(false), true, true},
        {"override hides over an absent key", std::nullopt, false, false},
    };
    const CGWindowID open = world.openWindow(mail, {.title = "Open"});
    const CGWindowID minimized = world.openWindow(mail, {.title = "Minimised"});
    world.minimize(minimized);
    store({open, minimized});
    // Built once, then asked again after each write, so the test expects it to read the current
    // default on every call.
    const vistrel::AppSettings settings(
        platform::foundation::NSUserDefaults::standardUserDefaults());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row overwrites the previous row's value, so rows do not depend on one another.
        setShowMinimized(c.stored.value_or(nullptr));
        const auto ids = idsOf(windowsOf(mail, c.override));
        EXPECT_EQ(std::ranges::find(ids, minimized) != ids.end(), c.shown);
        // The window that is not minimised is listed in every row.
        EXPECT_NE(std::ranges::find(ids, open), ids.end());
        // Compared only without an override, since `showMinimizedWindows` takes no argument and
        // cannot see one.
        if (!c.override) {
            EXPECT_EQ(settings.showMinimizedWindows(), c.shown) << "the model agrees";
        }
    }
}

// The list follows the window server's front-to-back order, not the library's: front, middle,
// back. The active mark goes to the first window that is not minimised, so `front` is skipped and
// `middle` gets it.
TEST_F(WindowListsTest, OrdersFrontToBackAndMarksTheFirstWindowNotMinimisedActive) {
    const CGWindowID back = world.openWindow(mail, {.title = "Back"});
    const CGWindowID middle = world.openWindow(mail, {.title = "Middle"});
    const CGWindowID front = world.openWindow(mail, {.title = "Front"});
    world.minimize(front);         // stays at the front of the window server's order
    store({back, middle, front});  // the library's order: most recent interaction first

    auto infos = windowsOf(mail);
    EXPECT_EQ(idsOf(infos), (std::vector<CGWindowID>{front, middle, back}));
    EXPECT_EQ(std::ranges::count_if(infos, [](const auto& i) { return i.isActive(); }), 1);
    EXPECT_TRUE(find(infos, middle).isActive());

    // A window the window server's order leaves out comes after the listed ones.
    world.windowServer().overrideWindowServerCall(
        "CGSCopyWindowsWithOptionsAndTags", cg::kCGNullWindowID,
        cf::makeArray({cf::makeNumber(back), cf::makeNumber(front)}));
    // The overridden server order lists only `back` then `front`; `middle` is missing from it and
    // is appended after them.
    EXPECT_EQ(idsOf(windowsOf(mail)), (std::vector<CGWindowID>{back, front, middle}));

    // With all three minimised, every window is still listed but none is active.
    world.minimize(back);
    world.minimize(middle);
    store({back, middle, front});
    infos = windowsOf(mail);
    EXPECT_EQ(infos.size(), 3u);
    EXPECT_TRUE(std::ranges::none_of(infos, [](const auto& i) { return i.isActive(); }));
}

// Traced: a window is on another Space only if it has Spaces and none of them is current, so "on
// both" and "on no Space" are not marked. A failed Spaces query leaves no Spaces and no mark. A
// failed current-Space query marks a window on Space 1, because no Space is then known to be
// current.
TEST_F(WindowListsTest, MarksWindowsThatLieOnlyOnSpacesNotShown) {
    struct Case {
        const char* name;
        std::vector<sim::SpaceID> spaces;
        std::optional<cg::CGError> spacesFail, currentFails;
        bool anotherSpace;
        std::size_t spaceCount;
    };
    const std::vector<Case> cases = {
        {"on the current Space", {1}, {}, {}, false, 1},
        {"on another Space", {other}, {}, {}, true, 1},
        {"on both", {1, other}, {}, {}, false, 2},
        {"on no Space", {}, {}, {}, false, 0},
        {"Space query fails", {other}, cg::kCGErrorFailure, {}, false, 0},
        {"current-Space query fails", {1}, {}, cg::kCGErrorFailure, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGWindowID id = world.openWindow(mail, {.spaces = c.spaces});
        // Keyed by the window id, so the next case's new window is not affected and needs no
        // clearing.
        if (c.spacesFail)
            world.windowServer().failWindowServerCall("CGSCopySpacesForWindows", id, *c.spacesFail);
        if (c.currentFails) {
            world.windowServer().failWindowServerCall("CGSCopyManagedDisplaySpaces",
                                                      cg::kCGNullWindowID, *c.currentFails);
        } else {
            // Cleared when the case has no failure, so a failure set by an earlier case does not
            // carry into this one.
            world.windowServer().clearWindowServerOverride("CGSCopyManagedDisplaySpaces",
                                                           cg::kCGNullWindowID);
        }
        store({id});
        const auto infos = windowsOf(mail);
        // An assert, so `infos[0]` is never read from an empty list.
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].isOnAnotherSpace(), c.anotherSpace);
        EXPECT_EQ(infos[0].spaces().size(), c.spaceCount);
        world.closeWindow(id);
    }
}

// A window opened with no title takes the application's name, "Mail". A window whose title is the
// empty string keeps it. The frame, PID, captured record and Spaces ({1}) come through unchanged.
TEST_F(WindowListsTest, RecordCarriesTheLibrarysFieldsAndFallsBackToTheApplicationsName) {
    const CGWindowID untitled = world.openWindow(mail, {.frame = cg::CGRectMake(1, 2, 300, 200)});
    const CGWindowID empty = world.openWindow(mail, {.title = ""});
    store({untitled, empty});

    const auto infos = windowsOf(mail);
    const WindowInfo& u = find(infos, untitled);
    EXPECT_EQ(u.title(), "Mail");
    EXPECT_TRUE(cg::CGRectEqualToRect(u.frame(), cg::CGRectMake(1, 2, 300, 200)));
    EXPECT_EQ(u.pid(), mail);
    ASSERT_TRUE(u.capturedWindow());
    EXPECT_EQ(u.capturedWindow()->id(), untitled);
    EXPECT_EQ(u.spaces(), (std::vector<vistrel::WindowServerSpaceID>{1}));
    EXPECT_EQ(find(infos, empty).title(), "");
}

// `windowsOf` returns before the refresh runs. After the runtime goes idle the refresh has started
// but is still in its one-minute sleep, and only advancing the clock by a minute finishes it.
TEST_F(WindowListsTest, StartsThePreviewRefreshWithoutWaitingForIt) {
    store({world.openWindow(mail, {.title = "Inbox"})});
    EXPECT_EQ(windowsOf(mail).size(), 1u);
    runtime.runUntilIdle();
    EXPECT_EQ(library->refreshesStarted, 1);
    EXPECT_EQ(library->refreshesFinished, 0);
    runtime.advance(1min);
    EXPECT_EQ(library->refreshesFinished, 1);
}

// The answer is ordered by the tile's ids. A repeated id appears once, at its first position. Ids
// that fail the window rules (`tiny` is 50 x 50) or have no record (`unstored`) are skipped. The
// result is empty when nothing is left, when the ids span two applications, when no id is listed,
// or when there are no ids.
TEST_F(WindowListsTest, GroupGivesItsApplicationsRecordsInTileOrder) {
    const pid_t notes = world.launchApp({.name = "Notes"});
    const CGWindowID a = world.openWindow(mail, {.title = "A"});
    const CGWindowID b = world.openWindow(mail, {.title = "B"});
    const CGWindowID tiny = world.openWindow(mail, {.frame = cg::CGRectMake(0, 0, 50, 50)});
    // Open on the window server but never put in the store.
    const CGWindowID unstored = world.openWindow(mail, {.title = "Not stored yet"});
    const CGWindowID note = world.openWindow(notes, {.title = "Note"});
    store({a, b, tiny, note});

    struct Case {
        const char* name;
        std::vector<CGWindowID> tile;
        std::optional<std::vector<CGWindowID>> answer;
    };
    const std::vector<Case> cases = {
        {"tile order kept", {a, b}, std::vector<CGWindowID>{a, b}},
        {"repeats once, at their first position", {a, b, a}, std::vector<CGWindowID>{a, b}},
        {"filtered and unstored ids are skipped", {tiny, b, unstored}, std::vector<CGWindowID>{b}},
        {"nothing left after filtering", {tiny, unstored}, std::nullopt},
        {"ids of two applications", {a, note}, std::nullopt},
        {"no listed window", {99999}, std::nullopt},
        {"no ids", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = onMain(vistrel::windowsForGroup(library, c.tile));
        ASSERT_EQ(group.has_value(), c.answer.has_value());
        if (!group) continue;
        // The group names the one application that owns all its windows.
        EXPECT_EQ(group->application->processIdentifier(), mail);
        EXPECT_EQ(idsOf(group->windows), *c.answer);
    }

    // Without the window server's list, even a group of one valid window has no answer.
    world.windowServer().setWindowListAvailable(false);
    EXPECT_FALSE(onMain(vistrel::windowsForGroup(library, {a})));
}

}  // namespace
