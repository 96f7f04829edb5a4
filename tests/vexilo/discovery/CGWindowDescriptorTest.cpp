/*
 * Tests how vexilo turns window-list entries, which are dictionaries under the Core Graphics
 * window-info keys, into CGWindowDescriptor values. It also tests how windowDescriptorsForPid and
 * onScreenSpaceIDs filter the simulated window server's list. The first test builds entries by
 * hand from fullEntry, using with to drop or retype one key per case, and compares the parsed
 * result against a spoiled copy of the expected fields. The fixture tests open windows for two
 * applications across spaces and layers. Then they make the list unreadable or add raw entries to
 * see what is skipped or rejected.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/CGWindowDescriptor.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace cf = platform::cf;
namespace cg = platform::cg;
using vexilo::CGWindowDescriptor;

using platform::cg::CGWindowID;

namespace {

using Entry = std::vector<std::pair<std::string, cf::TypeRef>>;

cf::TypeRef num(double v) { return cf::makeNumber(v); }
cf::TypeRef str(const char* s) { return cf::makeString(s); }

// A bounds dictionary takes its parts under the keys X, Y, Width and Height.
cf::TypeRef bounds(Entry parts) { return cf::makeDictionary(std::move(parts)); }

// Every key holds a value of its proper type; the values match full in the first test field by
// field.
Entry fullEntry() {
    return {
        {"kCGWindowNumber", cf::makeNumber(1234)},
        {"kCGWindowName", str("Inbox")},
        {"kCGWindowBounds",
         bounds({{"X", num(10)}, {"Y", num(20)}, {"Width", num(300)}, {"Height", num(200)}})},
        {"kCGWindowOwnerPID", cf::makeNumber(412)},
        {"kCGWindowLayer", cf::makeNumber(3)},
        {"kCGWindowAlpha", num(0.5)},
        {"kCGWindowIsOnscreen", cf::booleanTrue()},
    };
}

// Drops any existing pair for key, then adds the new value only when it is non-null. So passing
// nullptr removes the key; for example, with(fullEntry(), "kCGWindowName", nullptr) leaves six
// pairs.
Entry with(Entry entry, const std::string& key, cf::TypeRef value) {
    std::erase_if(entry, [&](const auto& kv) { return kv.first == key; });
    if (value) entry.emplace_back(key, std::move(value));
    return entry;
}

// Each key falls back on its own when it is missing or holds another type; only the window
// number is required.
TEST(CGWindowDescriptor, EachKeyFallsBackOnItsOwnWhenMissingOrOfAnotherType) {
    const CGWindowDescriptor::Fields full{1234, "Inbox", cg::CGRectMake(10, 20, 300, 200), 412, 3,
                                          0.5,  true};
    // Copies full, applies one change, and wraps the result as an optional, so each case names
    // only the field its entry spoils.
    auto expect = [&](auto change) {
        CGWindowDescriptor::Fields f = full;
        change(f);
        return std::optional(CGWindowDescriptor(f));
    };
    struct Case {
        const char* name;
        Entry entry;
        std::optional<CGWindowDescriptor> expected;
    } cases[] = {
        {"every key", fullEntry(), expect([](auto&) {})},
        {"no window number", with(fullEntry(), "kCGWindowNumber", nullptr), std::nullopt},
        {"window number as a string", with(fullEntry(), "kCGWindowNumber", str("1234")),
         std::nullopt},
        {"window number as a Boolean counts as a number",
         with(fullEntry(), "kCGWindowNumber", cf::booleanTrue()),
         expect([](auto& f) { f.windowID = 1; })},
        {"negative window number clamps to 0",
         with(fullEntry(), "kCGWindowNumber", cf::makeNumber(-5)),
         expect([](auto& f) { f.windowID = 0; })},
        {"no name", with(fullEntry(), "kCGWindowName", nullptr),
         expect([](auto& f) { f.title.reset(); })},
        {"name as a number", with(fullEntry(), "kCGWindowName", num(7)),
         expect([](auto& f) { f.title.reset(); })},
        {"no bounds", with(fullEntry(), "kCGWindowBounds", nullptr),
         expect([](auto& f) { f.bounds = cg::CGRectZero; })},
        {"bounds as a list", with(fullEntry(), "kCGWindowBounds", cf::makeArray({num(1), num(2)})),
         expect([](auto& f) { f.bounds = cg::CGRectZero; })},
        {"bounds with only X and Y",
         with(fullEntry(), "kCGWindowBounds", bounds({{"X", num(10)}, {"Y", num(20)}})),
         expect([](auto& f) { f.bounds = cg::CGRectMake(10, 20, 0, 0); })},
        {"bounds width as a string",
         with(
             fullEntry(), "kCGWindowBounds",
             bounds({{"X", num(10)}, {"Y", num(20)}, {"Width", str("300")}, {"Height", num(200)}})),
         expect([](auto& f) { f.bounds = cg::CGRectMake(10, 20, 0, 200); })},
        {"no owner", with(fullEntry(), "kCGWindowOwnerPID", nullptr),
         expect([](auto& f) { f.ownerPID = 0; })},
        {"owner as a string", with(fullEntry(), "kCGWindowOwnerPID", str("412")),
         expect([](auto& f) { f.ownerPID = 0; })},
        {"no layer", with(fullEntry(), "kCGWindowLayer", nullptr),
         expect([](auto& f) { f.layer = 0; })},
        {"layer as a string", with(fullEntry(), "kCGWindowLayer", str("3")),
         expect([](auto& f) { f.layer = 0; })},
        {"no alpha", with(fullEntry(), "kCGWindowAlpha", nullptr),
         expect([](auto& f) { f.alpha = 1.0; })},
        {"alpha as a string", with(fullEntry(), "kCGWindowAlpha", str("0.5")),
         expect([](auto& f) { f.alpha = 1.0; })},
        {"no on-screen flag", with(fullEntry(), "kCGWindowIsOnscreen", nullptr),
         expect([](auto& f) { f.isOnScreen = false; })},
        {"on-screen flag as a number", with(fullEntry(), "kCGWindowIsOnscreen", cf::makeNumber(1)),
         expect([](auto&) {})},
        {"on-screen flag as a string", with(fullEntry(), "kCGWindowIsOnscreen", str("true")),
         expect([](auto& f) { f.isOnScreen = false; })},
        {"only the window number", Entry{{"kCGWindowNumber", cf::makeNumber(9)}},
         std::optional(CGWindowDescriptor({9, std::nullopt, cg::CGRectZero, 0, 0, 1.0, false}))},
    };
    // Each entry is made into a dictionary, parsed, and compared as a whole descriptor; a failed
    // parse must give nullopt. Fallbacks per the cases: title absent, bounds zero, owner 0, layer
    // 0, alpha 1.0, off screen; a Boolean window number reads as 1 and a negative one as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexilo::windowDescriptorFromInfo(cf::makeDictionary(c.entry)), c.expected);
    }
}

// Mail gets process number 412 to match fullEntry. Drafts lives only on otherSpace, Palette sits
// on layer 3, and Note belongs to Notes; these are the windows a filter for Mail must drop or
// keep.
class WindowListTest : public testsupport::DesktopFixture {
  protected:
    pid_t mail = world.launchApp({.name = "Mail", .pid = 412});
    pid_t notes = world.launchApp({.name = "Notes"});
    sim::SpaceID otherSpace = world.windowServer().addSpace({});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID offScreen = world.openWindow(
        mail, {.title = "Drafts", .spaces = std::vector<sim::SpaceID>{otherSpace}});
    CGWindowID palette = world.openWindow(mail, {.title = "Palette", .layer = 3});
    CGWindowID note = world.openWindow(notes, {.title = "Note"});
};

// Palette is dropped for its layer and Note for its owner, leaving Drafts and Inbox. Inbox was
// opened without a frame, so its bounds are the simulation's default of (100, 100, 800, 600). The
// query must be the first call journaled, with option=16.
TEST_F(WindowListTest,
       DescriptorsOfAProcessKeepItsLayerZeroWindowsOnScreenOrNotInWindowServerOrder) {
    const auto descriptors = vexilo::windowDescriptorsForPid(mail);
    ASSERT_EQ(descriptors.size(), 2u);
    // Front to back: the later window opened in front.
    EXPECT_EQ(descriptors[0].windowID(), offScreen);
    EXPECT_FALSE(descriptors[0].isOnScreen());
    EXPECT_EQ(descriptors[1].windowID(), inbox);
    EXPECT_TRUE(descriptors[1].isOnScreen());
    EXPECT_EQ(descriptors[1].title(), "Inbox");
    EXPECT_EQ(descriptors[1].bounds(), cg::CGRectMake(100, 100, 800, 600));
    const auto calls = world.journal();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().call, "CGWindowListCopyWindowInfo");
    EXPECT_EQ(calls.front().name, "option=16");
}

// Making the list unavailable must empty both queries. Restoring it and then adding one
// non-dictionary entry must empty them again.
TEST_F(WindowListTest, UnreadableWindowListGivesNoDescriptorsAndNoSpaces) {
    world.windowServer().setWindowListAvailable(false);
    EXPECT_TRUE(vexilo::windowDescriptorsForPid(mail).empty());
    EXPECT_TRUE(vexilo::onScreenSpaceIDs().empty());
    world.windowServer().setWindowListAvailable(true);
    // One entry that is not a dictionary makes the whole list unreadable.
    world.windowServer().addRawWindowListEntry(cf::makeString("not an entry"));
    EXPECT_TRUE(vexilo::windowDescriptorsForPid(mail).empty());
    EXPECT_TRUE(vexilo::onScreenSpaceIDs().empty());
}

// An entry with only an owner has no window number, so it fails to parse and is skipped; Mail
// keeps its two descriptors.
TEST_F(WindowListTest, EntriesThatDoNotParseAreSkipped) {
    world.windowServer().addRawWindowListEntry(
        cf::makeDictionary(Entry{{"kCGWindowOwnerPID", cf::makeNumber(mail)}}));
    EXPECT_EQ(vexilo::windowDescriptorsForPid(mail).size(), 2u);
}

// paletteSpace is on screen but holds only a layer-3 window, and lonelySpace holds no window yet,
// so neither is reported: only the desktop space is.
TEST_F(WindowListTest, OnScreenSpacesComeFromOnScreenLayerZeroWindowsOnly) {
    const sim::SpaceID paletteSpace = world.windowServer().addSpace({.onScreen = true});
    const sim::SpaceID lonelySpace = world.windowServer().addSpace({.onScreen = true});
    world.windowServer().setWindowSpaces(palette, {paletteSpace});
    EXPECT_EQ(vexilo::onScreenSpaceIDs(), (std::set<vexilo::SpaceID>{sim::kDesktopSpace}));

    // Hand-made entries for a ghost on `lonelySpace` (its own entry says it is off screen):
    // without a layer key it is not taken as layer 0, and without an on-screen key it is not on
    // screen.
    world.windowServer().setWindowSpaces(offScreen, {lonelySpace});
    world.windowServer().setGhost(offScreen, true);
    const cf::TypeRef number = cf::makeNumber(offScreen);
    world.windowServer().addRawWindowListEntry(cf::makeDictionary(
        Entry{{"kCGWindowNumber", number}, {"kCGWindowIsOnscreen", cf::booleanTrue()}}));
    world.windowServer().addRawWindowListEntry(cf::makeDictionary(
        Entry{{"kCGWindowNumber", number}, {"kCGWindowLayer", cf::makeNumber(0)}}));
    world.windowServer().addRawWindowListEntry(
        cf::makeDictionary(Entry{{"kCGWindowNumber", str("x")},
                                 {"kCGWindowLayer", cf::makeNumber(0)},
                                 {"kCGWindowIsOnscreen", cf::booleanTrue()}}));
    // Of the three raw entries, one has no layer key, one has no on-screen key, and one has a
    // string window number, so none adds lonelySpace.
    EXPECT_EQ(vexilo::onScreenSpaceIDs(), (std::set<vexilo::SpaceID>{sim::kDesktopSpace}));

    // Only an entry with layer 0 and an on-screen number of 1 makes the window count. The window
    // number leads to lonelySpace, the space set for that window.
    world.windowServer().addRawWindowListEntry(
        cf::makeDictionary(Entry{{"kCGWindowNumber", number},
                                 {"kCGWindowLayer", cf::makeNumber(0)},
                                 {"kCGWindowIsOnscreen", cf::makeNumber(1)}}));
    EXPECT_EQ(vexilo::onScreenSpaceIDs(),
              (std::set<vexilo::SpaceID>{sim::kDesktopSpace, lonelySpace}));
}

}  // namespace
