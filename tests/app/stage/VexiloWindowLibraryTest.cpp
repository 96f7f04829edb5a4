// The window lists over the library's facade, as the running application has them: a group of a
// tile becomes the records the facade's tracking stored.
#include <gtest/gtest.h>

#include <chrono>

#include "app/stage/VexiloWindowLibrary.h"
#include "app/stage/WindowLists.h"
#include "tests/app/stage/StageFixture.h"
#include "tests/support/ConfigDirectory.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

using namespace std::chrono_literals;
using platform::cg::CGWindowID;

class VexiloWindowLibraryTest : public testsupport::StageFixture {
  protected:
    ~VexiloWindowLibraryTest() override { vexilo::setLibraryHeadless(false); }

    pid_t finder = world.launchApp(sim::AppDescription::finder());
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
};

TEST_F(VexiloWindowLibraryTest, GroupIsAnsweredFromTheFacadesStore) {
    runtime.runUntilIdle();
    vexilo::Vexilo::shared()->start();
    runtime.advance(1s);

    const auto group =
        onMain(vistrel::windowsForGroup(vistrel::vexiloWindowLibrary(), {inbox, drafts}));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->application->processIdentifier(), mail);
    ASSERT_EQ(group->windows.size(), 2u);
    EXPECT_EQ(group->windows[0].id(), inbox);
    EXPECT_EQ(group->windows[1].id(), drafts);
    EXPECT_TRUE(group->windows[1].isActive());  // the window server's front window

    vexilo::Vexilo::shared()->stop();
}

}  // namespace
