/*
 * Tests the facade's Dock badge reading: single refreshes, full refreshes triggered by a
 * notification banner, the one-second poll timer, and recovery after sleep. Badges come from the
 * Dock items' AXStatusLabel, so labelReads counts those reads in the journal. canaryProbes counts
 * role reads of the Finder application, the probe the facade runs after a wake before polling
 * resumes. The constructor adds Mail and Notes to the Dock, then clears the log and journal so
 * each test sees only its own work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sim/Announcement.h"
#include "tests/vexilo/tracking/VexiloFixture.h"

namespace {

using namespace std::chrono_literals;
using vexilo::Vexilo;

class VexiloBadgeTest : public testsupport::VexiloFixture {
  protected:
    VexiloBadgeTest() {
        dock.addItem("Mail");
        dock.addItem("Notes");
        runtime.runUntilIdle();
        log.lines.clear();
        world.clearJournal();
    }
    int labelReads() const {
        int n = 0;
        // Counts every AXStatusLabel read in the journal, from any element.
        for (const auto& e : world.journal()) n += e.name == "AXStatusLabel";
        return n;
    }
    int canaryProbes() const {
        int n = 0;
        for (const auto& e : world.journal()) {
            n += e.pid == finder && e.element == "application" && e.name == "AXRole";
        }
        return n;
    }
    int linesStartingWith(const std::string& prefix) const {
        return static_cast<int>(log.linesStartingWith(prefix).size());
    }
    void sleepAndWake() { world.power().sleepMachine(1h, sim::WakeOrder::afterDueTimers); }

    pid_t mail = world.launchApp({.name = "Mail"});
    pid_t notes = world.launchApp({.name = "Notes"});
};

TEST_F(VexiloBadgeTest, ASingleReadAdvancesTheStateOnlyOnAChange) {
    auto state = facade->appStateFor(mail);
    dock.setBadge("Mail", "3");
    facade->refreshBadge(mail);
    runtime.runUntilIdle();
    EXPECT_EQ(state->badgeCount(), 3);
    // The window version advances along with the badge. A second refresh with the same text
    // advances neither and logs nothing.
    EXPECT_EQ(state->windowVersion(), 1u);
    EXPECT_EQ(state->badgeVersion(), 1u);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"DEBUG Badge changed [pid=" + std::to_string(mail) + "]"}));

    facade->refreshBadge(mail);
    runtime.runUntilIdle();
    EXPECT_EQ(state->windowVersion(), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(VexiloBadgeTest, FullRefreshReadsEachProcessOnceAndAdvancesEveryState) {
    world.notificationCenter().launch();
    facade->start();
    settle();
    auto mailState = facade->appStateFor(mail);  // tracked and with a state
    auto stray = facade->appStateFor(4242);      // a state without a process
    dock.setBadge("Mail", "1");
    world.clearJournal();
    log.lines.clear();
    world.notificationCenter().showBanner("New mail");
    settle();
    // Exactly one full-refresh line: the banner triggers a single refresh, which reports three
    // tracked processes and two states.
    ASSERT_EQ(
        std::ranges::count(log.lines, "DEBUG Badge full refresh triggered [tracked=3, states=2]"),
        1);
    // Only Mail and Notes have Dock items, so there are two label reads; the stray state's pid has
    // no process behind it.
    EXPECT_EQ(labelReads(), 2) << "Mail and Notes, each once";
    EXPECT_EQ(mailState->badgeText(), "1");
    EXPECT_EQ(stray->windowVersion(), 1u) << "every refreshed state advances, changed or not";
}

TEST_F(VexiloBadgeTest, PollingStartsOnceStopsQuietlyAndSkipsWhileInFlight) {
    facade->stopBadgePolling();
    EXPECT_TRUE(log.lines.empty()) << "a stop while off says nothing";
    auto state = facade->appStateFor(mail);
    // The second start logs a stop and then a fresh start, so a repeated start restarts the timer
    // rather than adding a second one.
    facade->startBadgePolling();
    facade->startBadgePolling();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"DEBUG Badge polling started",
                                                   "DEBUG Badge polling stopped",
                                                   "DEBUG Badge polling started"}));
    dock.setBadge("Mail", "5");
    log.lines.clear();
    runtime.advance(1s);
    EXPECT_EQ(labelReads(), 2) << "one timer: one poll reads Mail and Notes once";
    EXPECT_EQ(state->badgeText(), "5");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"DEBUG Badge poll found changes [pids=[" +
                                                   std::to_string(mail) + "]]"}));

    // Holding the badge queue keeps the poll's refresh from finishing, so the next tick finds one
    // in flight and logs a skip instead of starting another.
    runtime.hold(facade->badgeQueue());
    runtime.advance(1s);
    EXPECT_TRUE(facade->badgeRefreshInFlight());
    runtime.advance(1s);
    EXPECT_EQ(linesStartingWith("Badge poll skipped, refresh in flight"), 1);
    // Releasing the queue lets the held refresh finish, which clears the in-flight flag.
    runtime.release(facade->badgeQueue());
    runtime.runUntilIdle();
    EXPECT_FALSE(facade->badgeRefreshInFlight());
}

TEST_F(VexiloBadgeTest, AWakeWhileOffChangesNothing) {
    sleepAndWake();
    runtime.advance(20s);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(facade->isBadgePolling());
}

TEST_F(VexiloBadgeTest, AWakeWhilePollingPausesUntilTheCanaryPasses) {
    facade->startBadgePolling();
    log.lines.clear();
    sleepAndWake();
    runtime.runUntilIdle();
    EXPECT_FALSE(facade->isBadgePolling()) << "the timer stops at once";
    EXPECT_EQ(linesStartingWith("Badge polling stopped"), 1);
    EXPECT_EQ(linesStartingWith("Badge polling: AX canary"), 0);
    // One second after the wake the Finder probe succeeds and polling restarts; the log reports
    // the wait as 1.0s.
    runtime.advance(1s);
    runtime.runUntilIdle();
    EXPECT_TRUE(facade->isBadgePolling());
    EXPECT_EQ(linesStartingWith("Badge polling: AX canary passed after 1.0s"), 1);
}

TEST_F(VexiloBadgeTest, ACanaryThatNeverPassesProbesAtOneThreeSevenAndFifteenSeconds) {
    // With the Finder's window closed, the probe never passes.
    world.closeWindow(finderWindow);
    facade->startBadgePolling();
    sleepAndWake();
    runtime.runUntilIdle();
    world.clearJournal();
    const auto wake = runtime.now();
    // Probes fall at 1, 3, 7 and 15 seconds after the wake, with gaps of 2, 4 and 8 s. Checking
    // just before and exactly at each time shows that no probe runs early.
    for (auto [at, probes] :
         {std::pair{999ms, 0}, {1s, 1}, {2999ms, 1}, {3s, 2}, {7s, 3}, {14999ms, 3}, {15s, 4}}) {
        runtime.advanceTo(wake + at);
        EXPECT_EQ(canaryProbes(), probes) << "at " << at.count() << " ms";
    }
    runtime.runUntilIdle();
    EXPECT_EQ(linesStartingWith("Badge polling: AX canary"), 0);
    EXPECT_TRUE(facade->isBadgePolling()) << "polling comes back without a passed probe";
}

TEST_F(VexiloBadgeTest, AStopDuringTheRecoveryIsHonoured) {
    struct Case {
        std::string name;
        platform::runtime::Duration stopAfter;
    };
    // Before the start of the recovery has run, and while its probes wait.
    const std::vector<Case> cases = {{"before the canary starts", 0ms},
                                     {"while the canary waits", 500ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facade->startBadgePolling();
        sleepAndWake();
        if (c.stopAfter > 0ms) runtime.advance(c.stopAfter);
        // Advancing 20 s after stop covers every probe time up to 15 s, so a recovery step still
        // scheduled would have restarted polling.
        facade->stop();
        runtime.advance(20s);
        EXPECT_FALSE(facade->isBadgePolling());
        EXPECT_FALSE(facade->hasWakeCooldownWork());
    }
}

}  // namespace
