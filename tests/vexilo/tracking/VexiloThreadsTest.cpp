// The facade on real threads: badge polling reads the Dock on the badge queue while the main
// thread applies the results and another thread reads the per-application state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/observation/Observation.h"
#include "platform/runtime/Executor.h"
#include "sim/dock/Dock.h"
#include "sim/World.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

using VexiloThreadsTest = testsupport::ThreadedDesktopFixture;

namespace rt = platform::runtime;
using namespace std::chrono_literals;

// Runs `body` on the main thread and waits for it, at most a minute.
template <class Body>
auto onMain(Body body) {
    using Result = decltype(body());
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    rt::mainQueue().async(
        [promise, body = std::move(body)]() mutable { promise->set_value(body()); });
    if (future.wait_for(60s) != std::future_status::ready) std::abort();
    return future.get();
}

// Waits, at most a minute, until the state's badge count is `badge`: each change of the badge
// counter wakes the wait.
bool waitForBadge(const vexilo::AppWindowState& state, std::int64_t badge) {
    for (;;) {
        auto changed = std::make_shared<std::promise<void>>();
        auto future = changed->get_future();
        std::optional<std::int64_t> seen;
        auto tracking = platform::observation::ObservationTracking::track(
            [&] { seen = state.badgeCount(); }, [changed] { changed->set_value(); });
        if (seen == badge) {
            tracking.cancel();
            return true;
        }
        if (future.wait_for(60s) != std::future_status::ready) {
            tracking.cancel();
            return false;
        }
    }
}

TEST_F(VexiloThreadsTest, PollingFollowsTheDockWhileStatesAreReadElsewhere) {
    sim::Dock dock(world, world.accessibility());
    const pid_t mail = world.launchApp({.name = "Mail"});
    dock.addItem("Mail");

    auto facade = onMain([] { return vexilo::Vexilo::create(); });
    auto state = onMain([&] {
        facade->startBadgePolling();
        return facade->appStateFor(mail);
    });

    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto count = state->badgeCount();
            if (count && (*count < 1 || *count > 3)) faults.fetch_add(1);
            (void)state->windowCount();
            (void)state->badgeVersion();
        }
    });
    for (int badge = 1; badge <= 3; ++badge) {
        dock.setBadge("Mail", std::to_string(badge));
        ASSERT_TRUE(waitForBadge(*state, badge)) << "the poll never saw " << badge;
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GE(state->badgeVersion(), 3u);
    // The facade and its watchers belong to the main thread: they end there.
    onMain([&] {
        facade->stop();
        state.reset();
        facade.reset();
        return true;
    });
    installed.uninstall();
}

}  // namespace
