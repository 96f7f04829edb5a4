/*
 * Checks SkyLightWindowService's window ordering and Space queries against the simulated window
 * server of StageFixture. The table-driven tests replace one window-server call's answer with a
 * hand-built Core Foundation value, or make that call fail, and then compare what the service
 * returns. The other tests build Spaces and windows in the simulated world and compare both the
 * results and the calls the journal recorded. The free helpers build the nested arrays and
 * dictionaries of the display-Spaces answer, so a test can spoil one field at a time.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/stage/SkyLightWindowService.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGError.h"
#include "tests/app/stage/StageFixture.h"

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;
using platform::cg::CGWindowID;
using vistrel::SkyLightWindowService;
using vistrel::WindowServerSpaceID;
using Entries = std::vector<std::pair<std::string, cf::TypeRef>>;

// These are the call names the simulated window server keys its overrides by. The journal lines in
// AsksForTheWindowsOfEverySpaceInOneOrder show the same names.
constexpr const char* kDisplaySpaces = "CGSCopyManagedDisplaySpaces";
constexpr const char* kWindowsOfSpaces = "CGSCopyWindowsWithOptionsAndTags";

// Builds an array of numbers, the shape of a well-formed id list. An empty vector gives an empty
// array, which the "empty answer" case uses.
cf::TypeRef numbers(std::vector<std::int64_t> values) {
    std::vector<cf::TypeRef> out;
    for (auto v : values) out.push_back(cf::makeNumber(v));
    return cf::makeArray(std::move(out));
}

// Builds a Space dictionary holding its id under "id64". The TypeRef overload lets a case put a
// string, a fraction or a negative number there.
cf::TypeRef space(cf::TypeRef id) { return cf::makeDictionary(Entries{{"id64", std::move(id)}}); }
cf::TypeRef space(std::int64_t id) { return space(cf::makeNumber(id)); }

// Passing std::nullopt leaves out the "Spaces" key or the "Current Space" key. This lets a case
// check that each key is read without the other.
cf::TypeRef display(std::optional<cf::TypeRef> spaces, std::optional<cf::TypeRef> current) {
    Entries entries{{"Display Identifier", cf::makeString("Main")}};
    if (spaces) entries.emplace_back("Spaces", *spaces);
    if (current) entries.emplace_back("Current Space", *current);
    return cf::makeDictionary(std::move(entries));
}

// Builds an array of arbitrary values, for lists that mix well-formed and badly shaped entries.
cf::TypeRef list(std::vector<cf::TypeRef> values) { return cf::makeArray(std::move(values)); }

// The records and idsOf helpers let a test pass plain ids into sortByWindowServerOrder and compare
// only the ids that come back.
class SkyLightWindowServiceTest : public testsupport::StageFixture {
  protected:
    // Records of the given ids, as the library would hand them over.
    std::vector<vexilo::CapturedWindow> records(const std::vector<CGWindowID>& ids) const {
        std::vector<vexilo::CapturedWindow> out;
        // Only the id is filled in, because the id is all these tests compare.
        for (CGWindowID id : ids) out.emplace_back(vexilo::CapturedWindow::Fields{.id = id});
        return out;
    }
    static std::vector<CGWindowID> idsOf(const std::vector<vexilo::CapturedWindow>& records) {
        std::vector<CGWindowID> out;
        for (const auto& r : records) out.push_back(r.id());
        return out;
    }

    // Initialised after the base fixture, so world already exists when Mail is launched for the
    // tests that open windows.
    SkyLightWindowService service;
    pid_t mail = world.launchApp({.name = "Mail"});
};

TEST_F(SkyLightWindowServiceTest, SortsIntoTheWindowServersOrderKeepingUnlistedWindowsBehind) {
    struct Case {
        const char* name;
        cf::TypeRef answer;  // the window server's list of the windows of all Spaces
        std::vector<CGWindowID> given, sorted;
    };
    // Traced: the answer 1,2,1 lists window 1 last, so the result is 2,1. With the answer 5,3 and
    // the input 7,3,6,5, the listed windows come first in the answer's order (5, 3), then the
    // unlisted ones in their given order (7, 6).
    const std::vector<Case> cases = {
        {"front to back", numbers({3, 1, 2}), {1, 2, 3}, {3, 1, 2}},
        {"a window listed twice sorts by its later position", numbers({1, 2, 1}), {1, 2}, {2, 1}},
        {"unlisted after listed, in their given order",
         numbers({5, 3}),
         {7, 3, 6, 5},
         {5, 3, 7, 6}},
        {"empty answer keeps the given order", numbers({}), {2, 1, 3}, {2, 1, 3}},
        {"an entry that is not a number",
         list({cf::makeNumber(1), cf::makeString("2")}),
         {2, 1},
         {2, 1}},
        {"a number that is no window number", numbers({1, -2}), {2, 1}, {2, 1}},
        {"not a list", cf::makeNumber(1), {2, 1}, {2, 1}},
        {"no answer", nullptr, {2, 1}, {2, 1}},
    };
    // Each case installs its own override or failure for the same call, so it replaces the one
    // left by the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null answer is not installed as an override. It turns the call into a failure with
        // kCGErrorFailure instead.
        if (c.answer) {
            world.windowServer().overrideWindowServerCall(kWindowsOfSpaces, cg::kCGNullWindowID,
                                                          c.answer);
        } else {
            world.windowServer().failWindowServerCall(kWindowsOfSpaces, cg::kCGNullWindowID,
                                                      cg::kCGErrorFailure);
        }
        // The const input is compared again after the call. This shows the sort returns a new
        // vector and leaves its argument's order as it was.
        const auto given = records(c.given);
        EXPECT_EQ(idsOf(service.sortByWindowServerOrder(given)), c.sorted);
        EXPECT_EQ(idsOf(given), c.given);  // the given list is left as it was
    }
}

// front is opened last and ends first. away sits on another Space yet is ordered among the others.
// 99 belongs to no open window, so it stays behind every listed window.
TEST_F(SkyLightWindowServiceTest, AsksForTheWindowsOfEverySpaceInOneOrder) {
    const sim::SpaceID other = world.windowServer().addSpace({});
    const CGWindowID back = world.openWindow(mail, {.title = "Back"});
    const CGWindowID away =
        world.openWindow(mail, {.title = "Away", .spaces = std::vector<sim::SpaceID>{other}});
    const CGWindowID front = world.openWindow(mail, {.title = "Front"});
    // Clearing the journal drops the calls made during setup, so the expected list holds only the
    // service's own calls.
    world.clearJournal();

    EXPECT_EQ(idsOf(service.sortByWindowServerOrder(records({back, away, 99, front}))),
              (std::vector<CGWindowID>{front, away, back, 99}));
    // The display-Spaces call comes first, followed by one windows call that names both Space ids.
    // The options value is matched exactly as the service passes it.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "cg CGSCopyManagedDisplaySpaces",
                           "cg CGSCopyWindowsWithOptionsAndTags options=7, spaces=1," +
                               std::to_string(other),
                       }));
}

// Both queries read the same display-Spaces answer. Traced: if a display's Spaces hold a number,
// that display's whole list is dropped (all becomes {3}), yet its current Space 1 still counts.
TEST_F(SkyLightWindowServiceTest, SpaceQueriesSkipWhatHasTheWrongShape) {
    struct Case {
        const char* name;
        cf::TypeRef description;
        std::vector<WindowServerSpaceID> all;
        std::set<WindowServerSpaceID> current;
    };
    // One entry that is not a display dictionary empties both results for the whole answer, even
    // though the other display is well formed.
    const std::vector<Case> cases = {
        {"two displays",
         list({display(list({space(1), space(2)}), space(1)), display(list({space(3)}), space(3))}),
         {1, 2, 3},
         {1, 3}},
        {"a display without Spaces still has its current Space",
         list({display(std::nullopt, space(4)), display(list({space(3)}), space(3))}),
         {3},
         {3, 4}},
        {"a display without a current Space still has its Spaces",
         list({display(list({space(1)}), std::nullopt), display(list({space(3)}), space(3))}),
         {1, 3},
         {3}},
        {"Spaces that are not a list of dictionaries",
         list({display(list({space(1), cf::makeNumber(2)}), space(1)),
               display(list({space(3)}), space(3))}),
         {3},
         {1, 3}},
        {"a current Space that is not a dictionary",
         list({display(list({space(1)}), cf::makeNumber(1))}),
         {1},
         {}},
        {"ids missing, negative, fractional or not numbers are skipped",
         list({display(list({cf::makeDictionary(Entries{}), space(-1), space(cf::makeNumber(1.5)),
                             space(cf::makeString("2")), space(5)}),
                       space(cf::makeString("5")))}),
         {5},
         {}},
        {"an id listed twice comes twice",
         list({display(list({space(2), space(2)}), space(2))}),
         {2, 2},
         {2}},
        {"an entry that is not a display dictionary",
         list({display(list({space(1)}), space(1)), cf::makeString("display")}),
         {},
         {}},
        {"a dictionary keyed by a number",
         list({cf::makeDictionary(
             std::vector<cf::Dictionary::Entry>{{cf::makeNumber(1), cf::makeString("x")}})}),
         {},
         {}},
        {"not a list", display(list({space(1)}), space(1)), {}, {}},
    };
    // The override stays in place across both queries, so each case checks the two readings of one
    // answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.windowServer().overrideWindowServerCall(kDisplaySpaces, cg::kCGNullWindowID,
                                                      c.description);
        EXPECT_EQ(service.allSpaceIDs(), c.all);
        EXPECT_EQ(service.currentSpaceIDs(), c.current);
    }
    // Once the call fails, both queries give empty results rather than anything left over from the
    // last case.
    world.windowServer().failWindowServerCall(kDisplaySpaces, cg::kCGNullWindowID,
                                              cg::kCGErrorFailure);
    EXPECT_TRUE(service.allSpaceIDs().empty());
    EXPECT_TRUE(service.currentSpaceIDs().empty());
}

// second shares a display with the initial Space 1, while external is on the other display. Making
// external current leaves Space 1 current on its own display.
TEST_F(SkyLightWindowServiceTest, ReadsTheSimulatedDisplaysSpaces) {
    world.displays().setDisplays(
        {cg::CGRectMake(0, 0, 1512, 982), cg::CGRectMake(1512, 0, 1920, 1080)});
    const sim::SpaceID second = world.windowServer().addSpace({.display = 1});
    const sim::SpaceID external = world.windowServer().addSpace({.display = 2});
    world.windowServer().setCurrentSpace(external);

    EXPECT_EQ(service.allSpaceIDs(),
              (std::vector<WindowServerSpaceID>{1, static_cast<WindowServerSpaceID>(second),
                                                static_cast<WindowServerSpaceID>(external)}));
    EXPECT_EQ(service.currentSpaceIDs(),
              (std::set<WindowServerSpaceID>{1, static_cast<WindowServerSpaceID>(external)}));
    // Switching to second replaces Space 1 in the current set, and external stays current on its
    // display.
    world.windowServer().setCurrentSpace(second);
    EXPECT_EQ(service.currentSpaceIDs(),
              (std::set<WindowServerSpaceID>{static_cast<WindowServerSpaceID>(second),
                                             static_cast<WindowServerSpaceID>(external)}));
}

// both is first read straight from the simulator as Spaces 1 and other. After that, any malformed
// answer or failed call must give an empty list, not a partial one; in "a negative id" the valid 1
// is dropped too.
TEST_F(SkyLightWindowServiceTest, WindowSpacesAreEmptyForAnyAnswerThatDoesNotConvert) {
    const sim::SpaceID other = world.windowServer().addSpace({});
    const CGWindowID both = world.openWindow(mail, {.spaces = std::vector<sim::SpaceID>{1, other}});
    EXPECT_EQ(service.windowSpaceIDs(both),
              (std::vector<WindowServerSpaceID>{1, static_cast<WindowServerSpaceID>(other)}));

    struct Case {
        const char* name;
        cf::TypeRef answer;  // null: the call fails
    };
    // A null answer stands for a failed call, as the struct's comment says.
    const std::vector<Case> cases = {
        {"an entry that is not a number", list({cf::makeNumber(1), cf::makeString("2")})},
        {"a negative id", numbers({1, -3})},
        {"a fractional id", list({cf::makeNumber(2.5)})},
        {"no answer", nullptr},
    };
    // Each case overrides the per-window call for both alone, replacing the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer) {
            world.windowServer().overrideWindowServerCall("CGSCopySpacesForWindows", both,
                                                          c.answer);
        } else {
            world.windowServer().failWindowServerCall("CGSCopySpacesForWindows", both,
                                                      cg::kCGErrorFailure);
        }
        EXPECT_TRUE(service.windowSpaceIDs(both).empty());
    }
}

}  // namespace
