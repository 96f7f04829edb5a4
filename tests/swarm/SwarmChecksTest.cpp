// What the swarm's checks rely on: a quiet moment compares the machine with a fresh discovery
// only while every application answers, since a discovery that waits on one lets the machine
// move on during the check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "tests/swarm/Swarm.h"
#include "tests/swarm/SwarmChecks.h"

namespace {

using namespace std::chrono_literals;

TEST(SwarmHangs, AnApplicationAskedToQuitIsWaitedOnByNoCheckUntilItHasQuit) {
    swarm::Swarm swarm(1);
    (void)swarm.run(0);  // the application launched and calm
    const auto apps = swarm.applications();
    ASSERT_FALSE(apps.empty());
    const pid_t pid = apps.front();
    // It stops answering for ten seconds, as the step does it, and quits two seconds after it
    // is asked to.
    swarm.world().unresponsive().set(true, pid);
    swarm.world().unresponsive().setAt(false, swarm.runtime().now() + 10s, pid);
    swarm.hungUntil[pid] = swarm.runtime().now() + 10s;
    swarm.everHung.insert(pid);
    swarm.world().workspace().setQuitBehaviour(
        pid, {sim::QuitBehaviour::Kind::quitsAfterDelay, 2s});
    const auto app =
        platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    ASSERT_TRUE(app);
    app->terminate();
    swarm.runtime().advance(1s);

    std::vector<std::string> faults;
    swarm::checkStore(swarm, faults);
    EXPECT_THAT(faults, ::testing::IsEmpty());
    EXPECT_FALSE(swarm.fresh) << "asked to quit, it still runs and does not answer";

    swarm.runtime().advance(2s);
    ASSERT_FALSE(swarm.world().process(pid));
    ASSERT_TRUE(swarm.settle(30s));
    swarm::checkStore(swarm, faults);
    EXPECT_THAT(faults, ::testing::IsEmpty());
    EXPECT_TRUE(swarm.fresh) << "it has quit, so nothing of it is left to wait on";
}

TEST(SwarmChecks, AFreshDiscoveryThatWaitsOnAnApplicationIsTheSwarmsOwnFault) {
    struct Case {
        const char* name;
        bool hangUnnoticed;  // an application stops answering without the swarm knowing
        bool expectFault;
    };
    const Case cases[] = {
        {"every application answers", false, false},
        {"an application the swarm takes for answering hangs", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swarm::Swarm swarm(1);
        // No step: the application launched, calm, with a panel shown and hidden once.
        (void)swarm.run(0);
        const auto apps = swarm.applications();
        ASSERT_FALSE(apps.empty());
        if (c.hangUnnoticed) swarm.world().unresponsive().set(true, apps.front());

        std::vector<std::string> faults;
        swarm::checkStore(swarm, faults);
        const bool waited = std::ranges::any_of(faults, [](const std::string& fault) {
            return fault.starts_with("the fresh discovery waited on ");
        });
        EXPECT_EQ(waited, c.expectFault) << ::testing::PrintToString(faults);
        if (c.expectFault) {
            EXPECT_FALSE(swarm.fresh) << "no comparison after the machine moved";
        }
    }
}

}  // namespace
