/*
 * Drives the window tracker's handling of destroyed accessibility elements and of system wake on a
 * simulated Finder and Mail, and reads the effects from captured log lines, published events and
 * the stored windows. Destroy checks are either scheduled through the tapering backoff or run to
 * completion with runBlocking. Wake recovery runs on the deterministic runtime's clock, so the
 * canary's probe times, the 15-second cooldown and the single full scan can be checked to the
 * millisecond. Most tests call track or startQuietly and then drain events with takeEvents, so
 * only the step under test is compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/tracking/WindowTracker.h"

namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class DestroyAndWakeTest : public testsupport::TrackerFixture {
  protected:
    // Selects the captured lines whose message begins with the given text; each keeps its level
    // prefix, as the expected strings show.
    std::vector<std::string> linesNamed(std::string_view message) const {
        return log.linesStartingWith(message);
    }
    // Starts tracking and lets the first scan finish, forgetting its lines and events.
    void startQuietly() {
        tracker->startTracking();
        // Five seconds of simulated time let the first scan finish; clearing the log and the
        // events afterwards keeps that scan out of the wake tests' counts.
        runtime.advance(5s);
        log.clear();
        takeEvents();
    }

    testsupport::LogCapture log;
    pid_t finder = world.launchApp(sim::AppDescription::finder());
    CGWindowID desktop = world.openWindow(finder, {.title = "Desktop"});
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
    // Declared after mail so that it is built from the launched pid. Log lines carry the pid, so
    // this must be refreshed whenever mail is relaunched.
    std::string pidText = std::to_string(mail);
};

TEST_F(DestroyAndWakeTest, ABurstOfDestroyedElementsIsCheckedOnceItCalmsDownOnceForEachEvent) {
    track(mail);
    takeEvents();
    world.closeWindow(inbox);
    const auto start = runtime.now();
    // Three events 10 ms apart get the backoff's 50, 100 and 200 ms, so the tapering line logged
    // for the third shows 0.2 seconds.
    for (int i = 0; i < 3; ++i) {
        runtime.advanceTo(start + i * 10ms);
        tracker->scheduleDestroy(mail);
    }
    EXPECT_THAT(linesNamed("Destroy burst tapering"),
                ElementsAre("DEBUG Destroy burst tapering [pid=" + pidText +
                            ", interval=0.2 seconds, events=3]"));
    // The checks wait for the last interval, counted from the last event at 20 ms: none has run at
    // 219 ms, and all three have run at 220 ms.
    runtime.advanceTo(start + 20ms + 199ms);
    EXPECT_THAT(linesNamed("Destroy handler fired"), IsEmpty());
    runtime.advanceTo(start + 20ms + 200ms);
    EXPECT_EQ(linesNamed("Destroy handler fired").size(), 3u);
    // Three checks run, but only one disappearance is published, and Drafts stays stored.
    EXPECT_THAT(takeEvents(), ElementsAre("disappeared " + std::to_string(inbox)));
    EXPECT_EQ(storedIDs(mail), (std::vector{drafts}));
}

TEST_F(DestroyAndWakeTest,
       TheDestroyCheckSkipsHiddenAndMinimisedApplicationsAndPurgesAnAccessoryOne) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> messages;  // after "Destroy handler fired"
        std::vector<int> left;              // 0: the first window, 1: the second
        std::size_t events;
    };
    // Hidden and all-minimised applications are skipped, so the closed window stays stored and
    // nothing is published. An application that turns accessory has both of its windows purged.
    const std::vector<Case> cases = {
        {"a window closed",
         [this] { world.closeWindow(inbox); },
         {"Filtered invalid windows"},
         {1},
         1},
        {"hidden: the closed window stays",
         [this] {
             world.closeWindow(inbox);
             world.hide(mail);
         },
         {"Skipping destroy — app is hidden"},
         {0, 1},
         0},
        {"every stored window minimised",
         [this] {
             for (const auto& w : tracker->windowsForPID(mail)) {
                 tracker->markMinimized(mail, {w.id(), nullptr}, true);
             }
             // Drops the minimisation events so that only the destroy check's events are counted.
             takeEvents();
             world.closeWindow(inbox);
         },
         {"Skipping destroy — all windows minimized"},
         {0, 1},
         0},
        {"no longer regular",
         [this] {
             world.setActivationPolicy(mail,
                                       platform::appkit::NSApplicationActivationPolicyAccessory);
         },
         {"App terminated or no longer .regular during destroy, purging all"},
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track(mail);
        takeEvents();
        c.arrange();
        log.clear();
        // Runs the check directly and waits for it, without going through the burst backoff.
        runtime.runBlocking(tracker->handleDestroy(mail));
        ASSERT_FALSE(log.lines.empty());
        EXPECT_TRUE(log.lines[0].starts_with("DEBUG Destroy handler fired [pid=" + pidText));
        std::vector<std::string> messages;
        // entries hold the bare messages, without the level prefix that lines carry. Index 0 is
        // the handler's own line, which is checked above.
        for (std::size_t i = 1; i < log.entries.size(); ++i) {
            messages.push_back(log.entries[i].message);
        }
        EXPECT_EQ(messages, c.messages);
        std::vector<CGWindowID> left;
        for (int i : c.left) left.push_back(i == 0 ? inbox : drafts);
        EXPECT_EQ(storedIDs(mail), left);
        EXPECT_EQ(takeEvents().size(), c.events);
        // The next case starts from a fresh application.
        tracker->handleApplicationTerminated(mail);
        takeEvents();
        world.quit(mail);
        mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
        pidText = std::to_string(mail);
        inbox = world.openWindow(mail, {.title = "Inbox"});
        drafts = world.openWindow(mail, {.title = "Drafts"});
    }
}

TEST_F(DestroyAndWakeTest, TheDestroyCheckOfAProcessThatEndedDoesNothing) {
    track(mail);
    takeEvents();
    world.quit(mail);
    log.clear();
    runtime.runBlocking(tracker->handleDestroy(mail));
    // A process that has quit is neither checked nor purged: nothing is logged and both of its
    // windows stay stored.
    EXPECT_THAT(log.lines, IsEmpty());
    EXPECT_EQ(storedIDs(mail).size(), 2u);
}

TEST_F(DestroyAndWakeTest, AWakeWhileNotTrackingDoesNothing) {
    tracker->handleSystemWake();
    runtime.advance(30s);
    EXPECT_THAT(log.lines, IsEmpty());
    EXPECT_FALSE(tracker->wakeCooldownUntil());
}

TEST_F(DestroyAndWakeTest, AWakeScansOnceTheCanaryPassesAndClearsTheCooldownBeforeTheScan) {
    struct Case {
        const char* name;
        std::optional<rt::Duration> responsiveAfter;  // absent: responsive throughout
        std::vector<std::string> canaryLines;
        rt::Duration scanAt;
    };
    const std::vector<Case> cases = {
        {"passes at the first probe",
         std::nullopt,
         {"INFO AX canary passed after 1.0 seconds, performing full scan"},
         1s},
        // The probes at 1 and 3 seconds of sleep each cost the canary's 1-second time-out.
        {"passes at the third probe",
         5s,
         {"DEBUG AX canary failed after 1.0 seconds, backing off [nextDelay=2.0 seconds]",
          "DEBUG AX canary failed after 3.0 seconds, backing off [nextDelay=4.0 seconds]",
          "INFO AX canary passed after 7.0 seconds, performing full scan"},
         9s},
        // Four probes of one second each, after 1 + 2 + 4 + 8 seconds of sleep.
        {"never passes",
         18500ms,
         {"DEBUG AX canary failed after 1.0 seconds, backing off [nextDelay=2.0 seconds]",
          "DEBUG AX canary failed after 3.0 seconds, backing off [nextDelay=4.0 seconds]",
          "DEBUG AX canary failed after 7.0 seconds, backing off [nextDelay=8.0 seconds]",
          "DEBUG AX canary failed after 15.0 seconds, backing off [nextDelay=16.0 seconds]",
          "WARN AX canary never passed within 15.0 seconds, scanning anyway"},
         19s},
    };
    startQuietly();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const auto wake = runtime.now();
        tracker->handleSystemWake();
        // The cooldown is set at the wake itself, 15 seconds ahead, and is already cleared when
        // the scan begins, even when that scan comes 19 seconds later.
        EXPECT_EQ(tracker->wakeCooldownUntil(), wake + 15s);
        // The interface stops answering once the wake has re-registered the observers.
        if (c.responsiveAfter) {
            world.unresponsive().set(true);
            world.unresponsive().setAt(false, wake + *c.responsiveAfter);
        }
        // The logged figure counts only sleep, while each failed probe adds its 1-second time-out
        // to the clock. Probes start at 1, 4 and 9 seconds, then at 18 seconds, which still fails
        // because the interface answers only from 18.5 seconds. After 15 seconds of sleep the
        // tracker gives up and scans at 19 seconds.
        const bool scanned = runtime.runUntil(
            [&] { return !linesNamed("Performing full window scan").empty(); }, 1min);
        ASSERT_TRUE(scanned);
        EXPECT_EQ(runtime.now() - wake, c.scanAt);
        EXPECT_FALSE(tracker->wakeCooldownUntil());
        EXPECT_EQ(log.linesStartingWith("AX canary"), c.canaryLines);
        // Thirty more seconds with no further scan show that each wake scans only once.
        runtime.advance(30s);
        EXPECT_EQ(linesNamed("Performing full window scan").size(), 1u);
    }
}

TEST_F(DestroyAndWakeTest, ASecondWakeRestartsTheRecoveryAndItsCooldown) {
    startQuietly();
    tracker->handleSystemWake();
    world.unresponsive().set(true);
    runtime.advance(5s);
    const auto second = runtime.now();
    world.unresponsive().set(false);
    // The second wake, 5 seconds after the first, replaces the first recovery: one canary passes,
    // 1 second after this wake, and one scan runs.
    tracker->handleSystemWake();
    EXPECT_EQ(tracker->wakeCooldownUntil(), second + 15s);
    runtime.advance(30s);
    EXPECT_EQ(linesNamed("System wake detected").size(), 2u);
    EXPECT_THAT(linesNamed("AX canary passed"),
                ElementsAre("INFO AX canary passed after 1.0 seconds, performing full scan"));
    EXPECT_EQ(linesNamed("Performing full window scan").size(), 1u);
}

TEST_F(DestroyAndWakeTest, StoppingDuringTheRecoveryEndsItWithoutAScanAndClearsTheCooldown) {
    startQuietly();
    tracker->handleSystemWake();
    // Stopping at 500 ms comes before the first probe at 1 second, so no probe and no scan ever
    // runs.
    runtime.advance(500ms);
    tracker->stopTracking();
    EXPECT_FALSE(tracker->wakeCooldownUntil());
    runtime.advance(30s);
    EXPECT_THAT(linesNamed("AX canary"), IsEmpty());
    EXPECT_THAT(linesNamed("Performing full window scan"), IsEmpty());
}

}  // namespace
