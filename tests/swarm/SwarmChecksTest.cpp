// What the swarm's checks rely on: a quiet moment compares the machine with a fresh discovery
// only while every application answers, since a discovery that waits on one lets the machine
// move on during the check, and only while the library has never run without the Accessibility
// grant, since it does not catch up by itself once the grant is back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "tests/swarm/Swarm.h"
#include "tests/swarm/SwarmChecks.h"
#include "vexilo/tracking/Vexilo.h"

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
    swarm.world().workspace().setQuitBehaviour(pid,
                                               {sim::QuitBehaviour::Kind::quitsAfterDelay, 2s});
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

// The frame budget's rule over runs of one seed: a job is long when every run that reached it
// found it long; one run alone leaves it open for a re-run.
TEST(SwarmLongJobs, AJobIsLongOnlyWhenEveryRunThatReachedItFoundItLong) {
    using ms = std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::vector<swarm::JobTimes> runs;  // the current run last
        std::optional<std::size_t> index;   // of the long job
        std::size_t runsOfIt = 0;
        ms cpu{};
    };
    const Case cases[] = {
        {"every job within the budget", {{ms(3), ms(16), ms(1)}}, std::nullopt},
        {"a long job on the only run", {{ms(3), ms(24), ms(1)}}, 1, 1, ms(24)},
        {"stretched on one run, within the budget on the other",
         {{ms(3), ms(24), ms(1)}, {ms(3), ms(4), ms(1)}},
         std::nullopt},
        {"stretched jobs differ between the runs",
         {{ms(30), ms(2), ms(1)}, {ms(2), ms(2), ms(19)}},
         std::nullopt},
        {"long on both runs, by the lesser figure",
         {{ms(3), ms(31), ms(1)}, {ms(3), ms(20), ms(1)}},
         1,
         2,
         ms(20)},
        {"a measured long job before a longer one only the current run reached",
         {{ms(25), ms(1)}, {ms(18), ms(1), ms(40)}},
         0,
         2,
         ms(18)},
        {"jobs the earlier run reached and the current has not yet do not count",
         {{ms(1), ms(1), ms(40)}, {ms(1), ms(1)}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto job = swarm::longJob(c.runs, std::chrono::milliseconds(16));
        ASSERT_EQ(job.has_value(), c.index.has_value());
        if (!job) continue;
        EXPECT_EQ(job->index, *c.index);
        EXPECT_EQ(job->runs, c.runsOfIt);
        EXPECT_EQ(job->cpu, c.cpu);
    }
}

// The rule lines up the jobs of two runs by their place, so a seed plays the same main-thread
// jobs on every run.
TEST(SwarmLongJobs, TwoRunsOfASeedPlayTheSameMainThreadJobs) {
    std::vector<std::size_t> jobs;
    for (int run = 0; run < 2; ++run) {
        swarm::Swarm swarm(7);
        (void)swarm.run(6);
        jobs.push_back(swarm.mainJobs().size());
    }
    EXPECT_GT(jobs[0], 0u);
    EXPECT_EQ(jobs[0], jobs[1]);
}

TEST(SwarmChecks, ALibraryThatRanWithoutTheAccessibilityGrantIsNotComparedOnceItIsBack) {
    enum class Grant { keptThroughout, withdrawnWhileTracking, missingAtStart };
    struct Case {
        const char* name;
        Grant grant;
        bool expectComparison;
    };
    const Case cases[] = {
        {"granted throughout", Grant::keptThroughout, true},
        {"withdrawn while the library tracked, then given back", Grant::withdrawnWhileTracking,
         false},
        {"missing when the library started, then given", Grant::missingAtStart, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swarm::Swarm swarm(1);
        (void)swarm.run(0);  // the application launched and calm
        ASSERT_FALSE(swarm.windows(false, false).empty());
        const auto& library = vexilo::Vexilo::shared();
        switch (c.grant) {
            case Grant::keptThroughout:
                break;
            case Grant::withdrawnWhileTracking:
                swarm.setAccessibility(false);
                ASSERT_TRUE(swarm.settle(30s));
                swarm.setAccessibility(true);
                break;
            case Grant::missingAtStart:
                // The library starts while the grant is missing, as the onboarding may start it
                // on a grant its last poll saw before a withdrawal: the swarm's book is not told
                // of that withdrawal, which came before the start.
                library->stop();
                swarm.world().permissions().setAccessibilityEnabled(false);
                library->start();
                ASSERT_TRUE(swarm.settle(30s));
                swarm.setAccessibility(true);
                ASSERT_TRUE(swarm.settle(30s));
                // Its scan found nothing and purged what it held; nothing makes it look again.
                EXPECT_THAT(library->tracker()->repository()->allWindows(), ::testing::IsEmpty());
                break;
        }
        ASSERT_TRUE(swarm.settle(30s));

        std::vector<std::string> faults;
        swarm::checkStore(swarm, faults);
        EXPECT_THAT(faults, ::testing::IsEmpty());
        EXPECT_EQ(swarm.fresh.has_value(), c.expectComparison);
    }
}

}  // namespace
