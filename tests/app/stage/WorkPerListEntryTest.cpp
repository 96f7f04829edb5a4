// The reads of the window server's full list cost a look at each entry and no more: the work
// that one application's question makes (its descriptors, its group's windows) must not grow
// with the other applications' windows, and the on-screen Spaces, which ask one query per
// on-screen window, must cost each entry what it cost on a small desktop. Counted in
// allocations, which the machine's pace does not change: the same work on a desktop of 20
// applications and after it grew to 200.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/stage/WindowLists.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/runtime/Task.h"
#include "tests/app/stage/StageFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ConfigDirectory.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using vexilo::CapturedWindow;

constexpr std::size_t kWindowsEach = 10;

// The records of one application, as the store would answer them.
class StoredWindows final : public vistrel::WindowLibrary {
  public:
    rt::Task<std::vector<CapturedWindow>> windows(appkit::NSRunningApplicationRef) override {
        co_return records;
    }
    rt::Task<void> refreshPreviews(appkit::NSRunningApplicationRef) override { co_return; }

    std::vector<CapturedWindow> records;
};

class WorkPerListEntryTest : public testsupport::StageFixture {
  protected:
    WorkPerListEntryTest() {
        grow(20);
        for (cg::CGWindowID id : first) library->records.push_back(recordOf(id));
    }

    // Launches applications of ten windows until there are `applications`.
    void grow(std::size_t applications) {
        while (launched < applications) {
            ++launched;
            const std::string name = "App " + std::to_string(launched);
            const pid_t pid = world.launchApp({.name = name});
            for (std::size_t w = 0; w < kWindowsEach; ++w) {
                const double offset = 20.0 * static_cast<double>(w);
                const auto id = world.openWindow(
                    pid, {.title = name + " window " + std::to_string(w + 1),
                          .frame = cg::CGRectMake(300 + offset, 100 + offset, 500, 350)});
                if (launched == 1) first.push_back(id);
            }
            if (launched == 1) firstPid = pid;
        }
        runtime.runUntilIdle();
    }

    // The allocations of one run of `work`, after a run that makes what a first call makes.
    std::size_t allocationsOf(const std::function<void()>& work) {
        work();
        world.clearJournal();
        testsupport::AllocationScope scope;
        work();
        return scope.count();
    }

    testsupport::ConfigDirectory config;
    std::shared_ptr<StoredWindows> library = std::make_shared<StoredWindows>();
    std::size_t launched = 0;
    pid_t firstPid = 0;
    std::vector<cg::CGWindowID> first;
};

TEST_F(WorkPerListEntryTest, OneApplicationsQuestionsDoNotGrowWithTheOtherApplicationsWindows) {
    struct Case {
        const char* name;
        std::function<void()> work;
    };
    const std::vector<Case> cases = {
        {"the descriptors of one process",
         [this] { EXPECT_EQ(vexilo::windowDescriptorsForPid(firstPid).size(), kWindowsEach); }},
        {"the windows of one group",
         [this] {
             auto group = onMain(vistrel::windowsForGroup(library, first));
             ASSERT_TRUE(group.has_value());
             EXPECT_EQ(group->windows.size(), kWindowsEach);
         }},
    };
    std::vector<std::size_t> small;
    for (const Case& c : cases) small.push_back(allocationsOf(c.work));
    const std::size_t smallWindows = launched * kWindowsEach;
    grow(200);
    const std::size_t added = launched * kWindowsEach - smallWindows;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::size_t large = allocationsOf(cases[i].work);
        // A few for the list's own storage as it grows; nothing for each entry.
        EXPECT_LE(static_cast<double>(large) - static_cast<double>(small[i]),
                  0.01 * static_cast<double>(added))
            << small[i] << " allocations at " << smallWindows << " windows, " << large << " at "
            << launched * kWindowsEach;
    }
}

TEST_F(WorkPerListEntryTest, TheOnScreenSpacesCostEachEntryWhatTheyCostOnASmallDesktop) {
    const std::size_t small = allocationsOf([] { (void)vexilo::onScreenSpaceIDs(); });
    const double smallEntries = static_cast<double>(launched * kWindowsEach);
    grow(200);
    const std::size_t large = allocationsOf([] { (void)vexilo::onScreenSpaceIDs(); });
    const double largeEntries = static_cast<double>(launched * kWindowsEach);
    const double perEntry = static_cast<double>(small) / smallEntries;
    EXPECT_GT(perEntry, 0.0);
    EXPECT_LE(static_cast<double>(large) / largeEntries, perEntry * 1.02 + 0.01)
        << small << " allocations at " << smallEntries << " windows, " << large << " at "
        << largeEntries;
}

}  // namespace
