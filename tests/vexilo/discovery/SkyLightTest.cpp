/*
 * Tests the SkyLight loader against the simulated desktop's call journal. It checks that the
 * framework is opened once by path and each name in kFunctions is looked up in order, and that a
 * missing framework or function leaves the matching table slots null. It also checks that the
 * space wrappers forward their numbers and skip an absent function, and that the shared loader
 * backs the free functions. The fixture filters the journal down to SkyLight traffic and snapshots
 * which slots are filled, so each test compares whole call sequences and slot patterns at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/support/DesktopFixture.h"
#include "vexilo/discovery/SkyLight.h"

using platform::cg::CGWindowID;

namespace {

// Position i of this name list lines up with slot i of filled(), which the missing-function test
// relies on when it clears expected[missing].
constexpr auto& kFunctions = platform::skylight::kSkyLightFunctionNames;

class SkyLightTest : public testsupport::DesktopFixture {
  protected:
    // Keeps only "skylight" entries, each written as its call plus a space and the entry name when
    // the name is non-empty, e.g. "dlsym <name>". Entries from every other area are dropped, so an
    // expected list can name SkyLight calls alone.
    std::vector<std::string> skyLightCalls() const {
        std::vector<std::string> calls;
        for (const auto& e : world.journal()) {
            if (e.area == "skylight")
                calls.push_back(e.call + (e.name.empty() ? "" : " " + e.name));
        }
        return calls;
    }
    // Which slots of the table are filled, in table order.
    static std::vector<bool> filled(const vexilo::SkyLightTable& t) {
        // The order here must match kFunctions; a reordered slot would make the per-name test flag
        // the wrong slot.
        return {t.setFrontProcessWithOptions != nullptr,
                t.postEventRecordTo != nullptr,
                t.spaceCreate != nullptr,
                t.spaceSetAbsoluteLevel != nullptr,
                t.showSpaces != nullptr,
                t.spaceAddWindowsAndRemoveFromSpaces != nullptr};
    }

    // Every test starts with this app and its one window; members initialise in declaration order,
    // so notes exists before note is opened.
    pid_t notes = world.launchApp({.name = "Notes"});
    CGWindowID note = world.openWindow(notes, {.title = "Note"});
};

// The second load must add nothing to the journal, so the expected list holds exactly one dlopen
// followed by one dlsym per name.
TEST_F(SkyLightTest, LoadsTheFrameworkByPathOnceAndLooksUpTheSixNamesInOrder) {
    vexilo::PrivateFrameworkBridge loader;
    loader.load();
    loader.load();
    const std::string path = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
    std::vector<std::string> expected = {"dlopen " + path};
    for (std::string_view name : kFunctions) expected.push_back("dlsym " + std::string(name));
    EXPECT_EQ(skyLightCalls(), expected);
    EXPECT_NE(loader.table().handle, nullptr);
    EXPECT_EQ(filled(loader.table()), std::vector<bool>(6, true));
}

TEST_F(SkyLightTest, MissingFrameworkLeavesEverySlotEmptyAndIsTriedAgain) {
    // Wrappers called on an unloaded bridge try the load again. The expected 3 dlopens are the
    // explicit load plus one for each of the two wrapper calls below.
    world.skyLight().setAvailable(false);
    vexilo::PrivateFrameworkBridge loader;
    loader.load();
    EXPECT_EQ(loader.table().handle, nullptr);
    EXPECT_EQ(filled(loader.table()), std::vector<bool>(6, false));

    const std::vector<vexilo::SpaceID> spaces = {1};
    const std::vector<CGWindowID> windows = {note};
    loader.showSpaces(vexilo::mainConnectionID(), spaces);
    loader.addWindowsToSpace(vexilo::mainConnectionID(), 1, windows);
    EXPECT_EQ(std::ranges::count_if(skyLightCalls(),
                                    [](const std::string& c) { return c.starts_with("dlopen"); }),
              3);

    // A failed open is not remembered as final: once the framework appears, a plain load fills all
    // six slots.
    world.skyLight().setAvailable(true);
    loader.load();
    EXPECT_EQ(filled(loader.table()), std::vector<bool>(6, true));
}

TEST_F(SkyLightTest, AMissingFunctionEmptiesOnlyItsOwnSlot) {
    // Each pass sets availability for every name, so the previous pass's missing function is
    // restored before a fresh loader looks them up.
    for (std::size_t missing = 0; missing < kFunctions.size(); ++missing) {
        SCOPED_TRACE(kFunctions[missing]);
        for (std::string_view name : kFunctions)
            world.skyLight().setFunctionAvailable(name, name != kFunctions[missing]);
        vexilo::PrivateFrameworkBridge loader;
        loader.load();
        std::vector<bool> expected(6, true);
        expected[missing] = false;
        EXPECT_EQ(filled(loader.table()), expected);
    }
}

TEST_F(SkyLightTest, SpaceWrappersPassNumbersAndSkipAMissingFunction) {
    // This loader is never loaded explicitly; the wrapper calls below must load it on demand.
    vexilo::PrivateFrameworkBridge loader;
    const auto connection = vexilo::mainConnectionID();
    const sim::SpaceID space = world.windowServer().addSpace({});
    const std::vector<vexilo::SpaceID> spaces = {space};
    const std::vector<CGWindowID> windows = {note};
    loader.showSpaces(connection, spaces);
    loader.addWindowsToSpace(connection, space, windows);
    // addSpace appends, so the new space is last and showSpaces must have put it on screen.
    EXPECT_TRUE(world.windowServer().spaces().back().onScreen);
    EXPECT_EQ(world.window(note)->spaces, std::vector<sim::SpaceID>{space});
    const auto calls = skyLightCalls();
    // The last two SkyLight entries are the two wrapper calls, in the order they were made.
    EXPECT_EQ(calls[calls.size() - 2], "SLSShowSpaces spaces=" + std::to_string(space));
    EXPECT_EQ(calls.back(), "SLSSpaceAddWindowsAndRemoveFromSpaces space=" + std::to_string(space) +
                                ", windows=" + std::to_string(note) + ", mask=7");

    world.skyLight().setFunctionAvailable("SLSShowSpaces", false);
    world.skyLight().setFunctionAvailable("SLSSpaceAddWindowsAndRemoveFromSpaces", false);
    // A fresh bridge, so its table is looked up after the two functions were made unavailable.
    vexilo::PrivateFrameworkBridge partial;
    // The window is put back on the desktop space so that an add that was not skipped would show
    // up in the check below.
    world.windowServer().setWindowSpaces(note, {sim::kDesktopSpace});
    // The partial bridge's own dlopen and dlsym entries still follow this clear, so the check
    // below looks only for "SLS" calls.
    world.clearJournal();
    partial.showSpaces(connection, spaces);
    partial.addWindowsToSpace(connection, space, windows);
    EXPECT_EQ(world.window(note)->spaces, std::vector<sim::SpaceID>{sim::kDesktopSpace});
    const auto after = skyLightCalls();
    EXPECT_TRUE(
        std::ranges::none_of(after, [](const std::string& c) { return c.starts_with("SLS"); }));
}

TEST_F(SkyLightTest, SharedLoaderServesTheFreeFunctions) {
    // loadSkyLight fills the process-wide table that skyLightTable returns and that the free
    // functions call through.
    vexilo::loadSkyLight();
    const auto table = vexilo::skyLightTable();
    ASSERT_NE(table.spaceCreate, nullptr);
    // A zero result is taken as a failed create, so the space must be non-zero before it is shown.
    const auto space = table.spaceCreate(vexilo::mainConnectionID(), 1, nullptr);
    EXPECT_NE(space, 0u);
    const std::vector<vexilo::SpaceID> spaces = {static_cast<vexilo::SpaceID>(space)};
    vexilo::showSpaces(vexilo::mainConnectionID(), spaces);
    EXPECT_TRUE(world.windowServer().spaces().back().onScreen);
}

}  // namespace
