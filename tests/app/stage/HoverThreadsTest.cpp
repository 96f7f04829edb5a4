// The hover pipeline on real threads: the event handlers and timers on the main queue's thread,
// the hit test on a worker of the shared executor, the pointer moved from the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "app/shell/AppSettings.h"
#include "app/stage/StageMouseMonitor.h"
#include "platform/runtime/Executor.h"
#include "sim/World.h"
#include "tests/support/ConfigDirectory.h"
#include "tests/support/DesktopFixture.h"

namespace {

using HoverThreadsTest = testsupport::ThreadedDesktopFixture;

using namespace std::chrono_literals;
using vistrel::StageMouseMonitor;

// Runs `job` on the main queue and waits for it, with a bound.
template <class F>
void onMain(F job) {
    std::promise<void> done;
    platform::runtime::mainQueue().async([&] {
        job();
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(60s), std::future_status::ready) << "main queue stuck";
}

TEST_F(HoverThreadsTest, ARestingPointerIsReportedOnceOnRealThreads) {
    platform::foundation::NSUserDefaults defaults(config.defaultsFile());
    vistrel::AppSettings settings(defaults);
    const pid_t front = world.launchApp({.name = "Front"});
    world.openWindow(front, {.title = "Front"});
    const pid_t mail = world.launchApp({.name = "Mail"});
    const auto inbox = world.openWindow(mail, {.title = "Inbox"});
    world.activate(front);
    world.stageManager().setEnabled(true);
    const auto tile = world.stageManager().tiles().at(0).frame;

    std::promise<std::string> reported;
    std::atomic<int> reports{0};
    std::shared_ptr<StageMouseMonitor> monitor;
    onMain([&] {
        monitor = StageMouseMonitor::create(settings);
        monitor->onStageGroupHovered = [&](const std::optional<StageMouseMonitor::Group>& g) {
            if (reports.fetch_add(1) == 0) reported.set_value(StageMouseMonitor::groupKey(*g));
        };
        monitor->start();
    });
    world.input().movePointer({tile.origin.x + 10, tile.origin.y + 10});
    world.input().movePointer({tile.origin.x + 20, tile.origin.y + 20});
    auto key = reported.get_future();
    ASSERT_EQ(key.wait_for(60s), std::future_status::ready) << "no hover was reported";
    EXPECT_EQ(key.get(), std::to_string(inbox));
    onMain([&] {
        EXPECT_TRUE(monitor->stageWatcher().lastGroup());
        monitor->stop();
        monitor.reset();
    });
    EXPECT_EQ(reports.load(), 1);
}

}  // namespace
