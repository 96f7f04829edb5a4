/*
 * Tests that the workspace and running-application wrappers answer with nothing when no backend is
 * installed. With a simulated world, they list launched apps in launch order with their bundle id,
 * name, activation policy and hidden state. A running-application object follows its process:
 * changes made through the world show on it, and it equals the frontmost application once
 * activated. After the process quits, the object reports terminated and not hidden but keeps its
 * launch name, while the pid lookup and the frontmost query both return null.
 */
#include <gtest/gtest.h>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSWorkspace.h"
#include "tests/sim/SimFixture.h"

namespace {

using namespace platform::appkit;

TEST(NSWorkspace, WithoutABackendNothingRuns) {
    // Installing a null backend leaves every query below with only its empty answer to give: an
    // empty list or a null object.
    installBackend(nullptr);
    EXPECT_TRUE(NSWorkspace::shared().runningApplications().empty());
    EXPECT_EQ(NSWorkspace::shared().frontmostApplication(), nullptr);
    EXPECT_EQ(NSRunningApplication::runningApplicationWithProcessIdentifier(1), nullptr);
}

class NSWorkspaceWithWorld : public sim::testing::SimFixture {};

TEST_F(NSWorkspaceWithWorld, ListsTheRunningApplicationsInLaunchOrderWithTheirProperties) {
    const pid_t finder = world.launchApp(sim::AppDescription::finder());
    const pid_t helper = world.launchApp(
        {.name = "Helper", .policy = NSApplicationActivationPolicyAccessory, .hidden = true});
    auto apps = NSWorkspace::shared().runningApplications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]->processIdentifier(), finder);
    EXPECT_EQ(apps[0]->bundleIdentifier(), "com.apple.finder");
    EXPECT_EQ(apps[0]->localizedName(), "Finder");
    EXPECT_EQ(apps[0]->activationPolicy(), NSApplicationActivationPolicyRegular);
    EXPECT_FALSE(apps[0]->isHidden());
    EXPECT_EQ(apps[1]->processIdentifier(), helper);
    // Helper was launched without a bundle id, so the property reads as std::nullopt.
    EXPECT_EQ(apps[1]->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(apps[1]->activationPolicy(), NSApplicationActivationPolicyAccessory);
    EXPECT_TRUE(apps[1]->isHidden());
}

TEST_F(NSWorkspaceWithWorld, ARunningApplicationFollowsItsProcessUntilItTerminates) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(mail);
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->isTerminated());

    world.hide(mail);
    world.setActivationPolicy(mail, NSApplicationActivationPolicyProhibited);
    EXPECT_TRUE(app->isHidden());
    EXPECT_EQ(app->activationPolicy(), NSApplicationActivationPolicyProhibited);

    world.activate(mail);
    ASSERT_NE(NSWorkspace::shared().frontmostApplication(), nullptr);
    // Compares the objects, not the pointers, since the frontmost query may return a different
    // object for the same process.
    EXPECT_EQ(*NSWorkspace::shared().frontmostApplication(), *app);

    world.quit(mail);
    EXPECT_TRUE(app->isTerminated());
    // Mail was hidden before quitting, yet a terminated app reads as not hidden.
    EXPECT_FALSE(app->isHidden());
    EXPECT_EQ(app->localizedName(), "Mail");  // kept from launch
    EXPECT_EQ(NSRunningApplication::runningApplicationWithProcessIdentifier(mail), nullptr);
    EXPECT_EQ(NSWorkspace::shared().frontmostApplication(), nullptr);
}

}  // namespace
