/*
 * Checks the simulated World's bookkeeping: launchApp and openWindow refuse a pid or window id
 * that is taken or was used before, and pid 0, by returning 0 or kCGNullWindowID; quitting a
 * process drops its windows, its entry, the frontmost mark and its window element.
 */
#include <gtest/gtest.h>

#include "sim/World.h"

namespace {

using platform::cg::kCGNullWindowID;

TEST(World, RefusesIdsThatAreTakenOrWereUsedBefore) {
    sim::World world;
    const pid_t mail = world.launchApp({.name = "Mail", .pid = 500});
    EXPECT_EQ(mail, 500);
    EXPECT_EQ(world.launchApp({.name = "Other", .pid = 500}), 0);
    world.quit(mail);
    EXPECT_EQ(world.launchApp({.name = "Reborn", .pid = 500}), 0);  // ids are never reused
    EXPECT_EQ(world.launchApp({.name = "Bad", .pid = 0}), 0);

    const pid_t notes = world.launchApp({.name = "Notes"});
    const auto window = world.openWindow(notes, {.id = 77});
    EXPECT_EQ(window, 77u);
    EXPECT_EQ(world.openWindow(notes, {.id = 77}), kCGNullWindowID);
    EXPECT_EQ(world.openWindow(mail, {}), kCGNullWindowID);  // mail has quit
    world.closeWindow(window);
    // Closing window 77 does not free its id: a closed window's id stays retired, like a quit pid.
    EXPECT_EQ(world.openWindow(notes, {.id = 77}), kCGNullWindowID);
}

TEST(World, QuittingEndsTheWindowsAndTheFrontmostMark) {
    sim::World world;
    const pid_t mail = world.launchApp({.name = "Mail"});
    const auto window = world.openWindow(mail, {});
    world.activate(mail);
    EXPECT_EQ(world.frontmost(), mail);
    world.quit(mail);
    EXPECT_FALSE(world.window(window));
    EXPECT_FALSE(world.process(mail));
    // Mail was frontmost, so quitting it must clear the mark rather than leave it naming a gone
    // process.
    EXPECT_FALSE(world.frontmost());
    EXPECT_EQ(world.windowElement(window), nullptr);
}

}  // namespace
