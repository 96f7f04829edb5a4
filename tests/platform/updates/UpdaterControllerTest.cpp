// The updater controller against the simulated update service: what it records of each
// controller and each check, its answer, and a controller without a service.
#include <gtest/gtest.h>

#include "platform/updates/UpdaterController.h"
#include "tests/support/DesktopFixture.h"

namespace platform::updates {
namespace {

class UpdaterControllerTest : public testsupport::DesktopFixture {};

TEST_F(UpdaterControllerTest, TheServiceRecordsTheControllerAndEachCheckAndAnswersUpToDate) {
    StandardUpdaterController controller(true, nullptr, nullptr);
    EXPECT_TRUE(controller.isUpdaterStarted());
    EXPECT_EQ(controller.checkForUpdates(), UpdateCheckResult::upToDate);
    EXPECT_EQ(controller.checkForUpdates(), UpdateCheckResult::upToDate);

    const auto made = world.updates().controllers();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].started);
    EXPECT_FALSE(made[0].hasUpdaterDelegate);
    EXPECT_FALSE(made[0].hasUserDriverDelegate);
    EXPECT_EQ(world.updates().checks(), 2);
    // Nothing but the two kinds of record reaches the machine.
    for (const auto& e : world.journal()) {
        SCOPED_TRACE(e.call);
        EXPECT_EQ(e.area, "updates");
    }
}

TEST_F(UpdaterControllerTest, WithoutTheServiceTheUpdaterDoesNotStartAndACheckIsUnavailable) {
    installed.uninstallBackends();
    StandardUpdaterController controller(true, nullptr, nullptr);
    EXPECT_FALSE(controller.isUpdaterStarted());
    EXPECT_EQ(controller.checkForUpdates(), UpdateCheckResult::unavailable);
    EXPECT_TRUE(world.updates().controllers().empty());
}

}  // namespace
}  // namespace platform::updates
