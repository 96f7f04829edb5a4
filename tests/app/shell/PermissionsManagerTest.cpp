// The permissions model in virtual time against the simulated machine's two grants: the poll's
// period, the check at activation, one observer and one loop however often monitoring starts,
// cancellation during a sleep, the switch from the preflight to the shareable-content probe,
// silent equal writes and the two deep links.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "tests/app/shell/ShellFixture.h"

namespace vistrel {
namespace {

using namespace std::chrono_literals;
namespace foundation = platform::foundation;

// Builds on ShellFixture's virtual runtime, simulated world and check counters; the tests drive
// the fixture's manager or a fresh one and read the grants back.
class PermissionsManagerTest : public testsupport::ShellFixture {
  protected:
    // Advances `seconds` one at a time and answers the seconds (counted from `elapsed`'s start)
    // at which a pass checked the grants, with how many checks of each kind it made.
    std::vector<int> passesDuring(int seconds) {
        // Each entry is the fixture-wide second in which a pass ran, so {1, 2, 3} means a pass in
        // each of the first three seconds.
        std::vector<int> at;
        for (int s = 0; s < seconds; ++s) {
            // These snapshots are taken before each one-second step. The screen-recording check is
            // either a preflight or a probe, depending on whether a request was made, so both
            // counters are summed.
            const long before = trustChecks();
            const long preflightsBefore = preflights() + probes();
            runtime.advance(1s);
            ++elapsed;
            // A second holds a pass when the accessibility trust was checked in it. The immediate
            // check made by startMonitoring falls outside any step, so it is never listed.
            if (trustChecks() > before) at.push_back(elapsed);
            // Equal growth of both counters shows that a pass never checks one grant without the
            // other.
            EXPECT_EQ(trustChecks() - before, preflights() + probes() - preflightsBefore)
                << "each pass checks both grants once, at second " << elapsed;
            // More than one check in a second would mean a second loop running beside the first.
            EXPECT_LE(trustChecks() - before, 1) << "at second " << elapsed;
        }
        return at;
    }
    // Counts the notifications of `property` while it is read through `read`.
    struct Watch {
        int changes = 0;
        // Registers a one-shot observation of what `read` touches. The callback counts the change
        // and registers again, so every later change is counted, not only the first.
        void track(const std::function<void()>& read) {
            (void)platform::observation::ObservationTracking::track(read, [this, read] {
                ++changes;
                track(read);
            });
        }
    };

    // Never reset within a test, so consecutive passesDuring calls continue the numbering: after
    // passesDuring(3), a following passesDuring(9) covers seconds 4 to 12.
    int elapsed = 0;
};

TEST_F(PermissionsManagerTest, PollsEverySecondWhileAGrantIsMissingAndEveryFourOnceBothArePresent) {
    world.permissions().setScreenCaptureGranted(false);
    permissions->startMonitoring();
    EXPECT_TRUE(permissions->accessibilityGranted());
    EXPECT_FALSE(permissions->screenRecordingGranted());
    // With screen capture missing, the loop passes every second. The check made by startMonitoring
    // itself lands at second 0 and is not counted.
    EXPECT_EQ(passesDuring(3), (std::vector<int>{1, 2, 3}));

    world.permissions().setScreenCaptureGranted(true);
    // The grant given after second 3 is read by the pass at second 4. That pass finds both grants
    // present, so later passes come four seconds apart, at 8 and 12.
    EXPECT_EQ(passesDuring(9), (std::vector<int>{4, 8, 12}));
    EXPECT_TRUE(permissions->screenRecordingGranted());

    // A revocation is seen at the next pass, at most four seconds after the last one.
    world.permissions().setAccessibilityEnabled(false);
    // The revocation comes after second 12. Seconds 13 to 15 hold no pass; the pass at 16 reads
    // the missing grant, and the loop returns to one-second passes at 17 and 18.
    EXPECT_EQ(passesDuring(6), (std::vector<int>{16, 17, 18}));
    EXPECT_FALSE(permissions->accessibilityGranted());
}

TEST_F(PermissionsManagerTest, AnActivationChecksBothGrantsAtOnce) {
    world.permissions().setAccessibilityEnabled(false);
    world.permissions().setScreenCaptureGranted(false);
    permissions->startMonitoring();
    world.permissions().setAccessibilityEnabled(true);
    world.permissions().setScreenCaptureGranted(true);
    // The clock is read here to show that the activation's check takes no virtual time before both
    // grants read true.
    const auto start = runtime.now();
    postActivation();
    EXPECT_EQ(runtime.now(), start);
    EXPECT_TRUE(permissions->accessibilityGranted());
    EXPECT_TRUE(permissions->screenRecordingGranted());
    // Each activation checks on its own.
    world.clearJournal();
    postActivation();
    postActivation();
    EXPECT_EQ(trustChecks(), 2);
    EXPECT_EQ(preflights(), 2);
}

TEST_F(PermissionsManagerTest, MonitoringKeepsOneObserverAndOneLoopAndAStopForgetsBoth) {
    auto& centre = foundation::NSNotificationCenter::defaultCenter();
    // Observers registered elsewhere in the shell; the counts below are taken relative to this
    // number.
    const auto others = centre.observerCount();
    permissions->stopMonitoring();  // before any start: nothing
    EXPECT_FALSE(permissions->pollTask());
    EXPECT_FALSE(permissions->activationObserver());

    permissions->startMonitoring();
    // Both handles are copied so the second start can be shown to reuse the same observer.
    const auto firstToken = *permissions->activationObserver();
    const auto firstLoop = *permissions->pollTask();
    // A second start runs its immediate check again but adds neither an observer nor a loop.
    permissions->startMonitoring();
    EXPECT_EQ(trustChecks(), 2) << "the immediate checks run at each start";
    EXPECT_EQ(centre.observerCount(), others + 1);
    EXPECT_EQ(*permissions->activationObserver(), firstToken);
    // With a grant missing the loop passes every second, so a duplicate loop would show up as two
    // checks in one second.
    world.permissions().setScreenCaptureGranted(false);  // so that the loop passes every second
    EXPECT_EQ(passesDuring(3), (std::vector<int>{1, 2, 3})) << "one loop, not two";

    permissions->stopMonitoring();
    EXPECT_FALSE(permissions->pollTask());
    EXPECT_FALSE(permissions->activationObserver());
    EXPECT_EQ(centre.observerCount(), others);
    // Cancellation alone does not end the loop; it finishes only once the runtime runs its pending
    // work.
    EXPECT_TRUE(firstLoop.isCancelled());
    runtime.runUntilIdle();
    EXPECT_TRUE(firstLoop.isFinished());
    // Seconds 4 to 6 bring no pass after the stop.
    EXPECT_TRUE(passesDuring(3).empty());
    world.clearJournal();
    postActivation();
    EXPECT_EQ(trustChecks(), 0) << "no activation check once stopped";

    permissions->startMonitoring();
    EXPECT_EQ(centre.observerCount(), others + 1);
    // A restart registers a new observer, so its token differs from the first.
    EXPECT_NE(*permissions->activationObserver(), firstToken);
    EXPECT_FALSE(permissions->pollTask()->isCancelled());
    // elapsed continues from 6. Screen capture is still missing, so the passes come at 7 and 8.
    EXPECT_EQ(passesDuring(2), (std::vector<int>{7, 8}));
}

TEST_F(PermissionsManagerTest,
       ALoopCancelledWhileAsleepEndsWithoutSleepingOnAndChecksOnlyAfterItsShortSleep) {
    // With both grants a round is: the 1-second sleep, the pass, the 3-second sleep.
    struct Case {
        const char* name;
        // Virtual time between startMonitoring and stopMonitoring.
        platform::runtime::Duration cancelAt;
        long checks;  // of each grant, after the cancellation
    };
    const Case cases[] = {
        {"inside the 1-second sleep: the pass runs, its 3-second sleep fails at once", 500ms, 1},
        {"inside the 3-second sleep: the loop ends at its next test", 2s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh manager, so its loop starts at the current virtual time and not
        // partway through a round left by the previous case.
        auto manager = std::make_shared<PermissionsManager>();
        manager->startMonitoring();
        const auto loop = *manager->pollTask();
        runtime.advance(c.cancelAt);
        // The journal is cleared after advancing. The start's immediate check is therefore not
        // counted, only what the loop does after the stop.
        world.clearJournal();
        const auto cancelledAt = runtime.now();
        manager->stopMonitoring();
        runtime.runUntilIdle();
        // An unchanged clock after runUntilIdle shows the loop ended without waiting out any
        // sleep.
        EXPECT_EQ(runtime.now(), cancelledAt);
        EXPECT_EQ(trustChecks(), c.checks);
        EXPECT_EQ(preflights(), c.checks);
        EXPECT_TRUE(loop.isFinished());
        // Ten more seconds bring no check, so no round is still pending.
        runtime.advance(10s);
        EXPECT_EQ(trustChecks(), c.checks);
    }
}

TEST_F(PermissionsManagerTest, AReleasedManagerEndsItsLoopAtItsNextLook) {
    permissions->startMonitoring();
    const auto loop = *permissions->pollTask();
    // Dropping the fixture's pointer releases the manager; the loop finds it gone at its next
    // look, one second later.
    permissions.reset();
    world.clearJournal();
    runtime.advance(1s);
    EXPECT_TRUE(loop.isFinished());
    EXPECT_EQ(trustChecks(), 0);
    postActivation();  // the observer stays registered and finds no manager
    EXPECT_EQ(trustChecks(), 0);
}

TEST_F(PermissionsManagerTest, ScreenRecordingIsPreflightedUntilRequestedThenProbedAndAnErrorIsNo) {
    struct Case {
        const char* name;
        std::function<void(PermissionsManager&)> request;
        long probesAtOnce;  // the request's own check
    };
    const Case cases[] = {
        {"request", [](PermissionsManager& p) { p.requestScreenRecording(); }, 1},
        {"opening the pane", [](PermissionsManager& p) { p.openScreenRecordingSettings(); }, 0},
    };
    // The shareable-content probe answers 200 ms after it starts, which is why each probe below is
    // awaited by advancing 200 ms.
    world.capture().setShareableContentLatency(200ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the grant present, an empty journal and its own manager.
        world.permissions().setScreenCaptureGranted(true);
        world.clearJournal();
        auto manager = std::make_shared<PermissionsManager>();
        manager->startMonitoring();
        // Four seconds cover the start's check and the pass at 1 s; the next pass, at 5 s, is not
        // yet reached.
        runtime.advance(4s);
        EXPECT_EQ(probes(), 0);
        EXPECT_EQ(preflights(), 2) << "at the start and at the pass at 1 s";
        EXPECT_FALSE(manager->didRequestScreenRecording());

        world.clearJournal();
        // requestScreenRecording probes at once. openScreenRecordingSettings only sets the flag,
        // so its case sees no probe until the poll or an activation makes one.
        c.request(*manager);
        EXPECT_TRUE(manager->didRequestScreenRecording());
        runtime.advance(200ms);
        EXPECT_EQ(journalCount("sck getShareableContent excludeDesktopWindows=false, "
                               "onScreenWindowsOnly=false"),
                  c.probesAtOnce);

        // Every later check probes: the poll's and an activation's.
        world.permissions().setScreenCaptureGranted(false);
        // Five seconds include at least one pass, now a probe, that reads the declined grant.
        runtime.advance(5s);
        EXPECT_EQ(preflights(), 0);
        EXPECT_GT(probes(), c.probesAtOnce);
        EXPECT_FALSE(manager->screenRecordingGranted()) << "the declined probe reads false";
        world.permissions().setScreenCaptureGranted(true);
        // The activation starts a probe whose answer lands after the 200 ms latency, so the
        // earlier false stays until then.
        postActivation();
        EXPECT_FALSE(manager->screenRecordingGranted()) << "the probe answers 200 ms later";
        runtime.advance(200ms);
        EXPECT_TRUE(manager->screenRecordingGranted());
        // Stopped and drained so the next case runs without this manager's loop.
        manager->stopMonitoring();
        runtime.runUntilIdle();
    }
}

TEST_F(PermissionsManagerTest, AWriteOfTheSameGrantNotifiesNobody) {
    Watch accessibility, screenRecording, requested;
    accessibility.track([&] { (void)permissions->accessibilityGranted(); });
    screenRecording.track([&] { (void)permissions->screenRecordingGranted(); });
    requested.track([&] { (void)permissions->didRequestScreenRecording(); });
    permissions->startMonitoring();
    // The start's immediate check writes true over the initial false; that is the only change so
    // far.
    EXPECT_EQ(accessibility.changes, 1);  // false to true
    EXPECT_EQ(screenRecording.changes, 1);
    // Twelve seconds of passes and one activation read the same grants, and equal writes must
    // notify nobody.
    runtime.advance(12s);
    postActivation();
    EXPECT_EQ(accessibility.changes, 1);
    EXPECT_EQ(screenRecording.changes, 1);
    world.permissions().setAccessibilityEnabled(false);
    // The pass within these four seconds reads the revocation, which is the second change.
    runtime.advance(4s);
    EXPECT_EQ(accessibility.changes, 2);

    // Opening the pane sets the requested flag. The request that follows writes the same value, so
    // it notifies nothing.
    permissions->openScreenRecordingSettings();
    permissions->requestScreenRecording();
    runtime.runUntilIdle();
    EXPECT_EQ(requested.changes, 1) << "false to true once";
    // The request's probe reads the grant still present, which is an equal write.
    EXPECT_EQ(screenRecording.changes, 1);
}

TEST_F(PermissionsManagerTest, TheDeepLinksOpenThePrivacyPanes) {
    // The accessibility link must leave the screen-recording request flag untouched.
    permissions->openAccessibilitySettings();
    EXPECT_FALSE(permissions->didRequestScreenRecording());
    permissions->openScreenRecordingSettings();
    EXPECT_EQ(
        testsupport::journalLines(world),
        (std::vector<std::string>{
            "appkit openURL "
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
            "appkit openURL "
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"}));
}

}  // namespace
}  // namespace vistrel
