/*
 * Checks the window tracker's scheduling and store handling against a simulated desktop: debounced
 * operations per key and their order behind the accessibility queue, discarding on stop and wake,
 * start and stop being idempotent, the shared wait for a launch and an activation, superseded and
 * late tracks, the purges on termination, on a policy change and in the full scan, ignored
 * processes, and the order of published changes. A friend struct reads the tracker's private
 * in-flight table, and a recorder logs when each debounced operation ran relative to the case's
 * start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Spawn.h"
#include "tests/support/LogCapture.h"
#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/tracking/WindowTracker.h"

namespace rt = platform::runtime;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace vexilo {
// The tables the tests look into.
struct WindowTrackerAccess {
    static std::size_t inFlightTracks(const WindowTracker& tracker) {
        // The tracker's own lock guards the in-flight table, so the count is read as the tracker
        // reads it.
        std::lock_guard lock(tracker.tracksLock_);
        return tracker.inFlightTracks_.size();
    }
};
}  // namespace vexilo

namespace {

struct OperationRun {
    int operation;
    // Time since the case start at which the operation ran.
    rt::Duration at;
};

rt::Task<void> recordRun(std::vector<OperationRun>* runs, int operation, rt::Instant start) {
    // Runs when the debounced operation runs, so it records the runtime's time at that moment
    // minus start.
    runs->push_back({operation, rt::now() - start});
    co_return;
}

class WindowTrackerTest : public testsupport::TrackerFixture {
  protected:
    vexilo::WindowTracker::Operation recorder(int operation) {
        // The lambda captures the test and the operation number; start is read when the operation
        // runs, after each case resets it.
        return [this, operation] { return recordRun(&runs, operation, start); };
    }
    std::size_t linesNamed(std::string_view message) const {
        return log.linesStartingWith(message).size();
    }

    testsupport::LogCapture log;
    rt::Instant start = runtime.now();
    std::vector<OperationRun> runs;
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    CGWindowID drafts = world.openWindow(mail, {.title = "Drafts"});
};

TEST_F(WindowTrackerTest,
       DebounceRunsEveryQueuedOperationOnceInCallOrderOneIntervalAfterItsKeysLastCall) {
    struct Call {
        std::string key;
        rt::Duration at;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<std::pair<int, rt::Duration>> expected;
    };
    const std::vector<Case> cases = {
        {"one key, 100 ms apart",
         {{"k", 0ms}, {"k", 100ms}, {"k", 200ms}},
         {{0, 500ms}, {1, 500ms}, {2, 500ms}}},
        {"three keys, 100 ms apart",
         {{"a", 0ms}, {"b", 100ms}, {"c", 200ms}},
         {{0, 300ms}, {1, 400ms}, {2, 500ms}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs.clear();
        start = runtime.now();
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            // Calls are placed at absolute times after the case start, not at offsets from each
            // other.
            runtime.advanceTo(start + c.calls[i].at);
            tracker->debounce(c.calls[i].key, 300ms, recorder(static_cast<int>(i)));
        }
        runtime.advance(2s);
        ASSERT_EQ(runs.size(), c.expected.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].operation, c.expected[i].first);
            EXPECT_EQ(runs[i].at, c.expected[i].second);
        }
    }
}

TEST_F(WindowTrackerTest,
       DebouncedOperationsWaitForEveryBlockAlreadyQueuedOnTheAccessibilityQueue) {
    std::vector<std::string> order;
    tracker->debounce("k", 300ms, [&order]() -> rt::Task<void> {
        order.push_back("operation");
        co_return;
    });
    runtime.advance(250ms);
    // At 250 ms, before the 300 ms deadline, the accessibility queue is held and an event block is
    // queued on it.
    runtime.hold(tracker->axQueue());
    tracker->axQueue().async([&order] { order.push_back("event"); });
    runtime.advance(200ms);
    // Past the deadline nothing has run: the operation is queued behind the held event block.
    EXPECT_THAT(order, IsEmpty());
    runtime.release(tracker->axQueue());
    runtime.runUntilIdle();
    // Released, the earlier event block runs before the operation.
    EXPECT_THAT(order, ElementsAre("event", "operation"));
}

TEST_F(WindowTrackerTest, StopAndWakeDiscardQueuedOperationsUnrun) {
    struct Case {
        const char* name;
        // A member-function pointer lets stop and wake share one case body.
        void (vexilo::WindowTracker::*discard)();
    };
    const std::vector<Case> cases = {
        {"stop", &vexilo::WindowTracker::stopTracking},
        {"wake", &vexilo::WindowTracker::handleSystemWake},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs.clear();
        tracker->startTracking();
        // One second lets the start-up scan finish before the operation is queued.
        runtime.advance(1s);
        tracker->debounce("k", 300ms, recorder(1));
        runtime.advance(100ms);
        ((*tracker).*c.discard)();
        // Thirty seconds is far past the 300 ms debounce, so an operation that was kept would have
        // run.
        runtime.advance(30s);
        EXPECT_THAT(runs.size(), 0u);
        // Stops again so every case begins from a stopped tracker.
        tracker->stopTracking();
    }
}

TEST_F(WindowTrackerTest, StartingTwiceScansOnceAndARestartScansAgainKeepingTheStore) {
    tracker->startTracking();
    tracker->startTracking();
    runtime.advance(5s);
    EXPECT_EQ(linesNamed("Starting window tracking"), 1u);
    EXPECT_EQ(linesNamed("Performing full window scan"), 1u);
    // A stop keeps the store, and a second start or stop logs nothing more.
    EXPECT_EQ(storedIDs(mail), (std::vector{inbox, drafts}));

    tracker->stopTracking();
    tracker->stopTracking();
    EXPECT_EQ(linesNamed("Stopping window tracking"), 1u);
    EXPECT_EQ(storedIDs(mail), (std::vector{inbox, drafts}));
    tracker->startTracking();
    runtime.advance(5s);
    EXPECT_EQ(linesNamed("Performing full window scan"), 2u);
}

TEST_F(WindowTrackerTest, ALaunchAndAnActivationWithin300msShareOneWaitAndTrackTwiceInOrder) {
    tracker->handleApplicationLaunched(appOf(mail));
    runtime.advance(200ms);
    tracker->handleApplicationActivated(appOf(mail));
    // Launch at 0 ms and activation at 200 ms share one wait: at 499 ms, 299 ms after the last
    // call, no track has started.
    runtime.advance(299ms);
    EXPECT_EQ(linesNamed("Tracking application"), 0u);
    runtime.advance(5s);
    // Both tracks run in order, but the windows are announced once each, only by the first.
    EXPECT_EQ(linesNamed("Application tracked"), 2u);
    EXPECT_THAT(takeEvents(),
                ::testing::UnorderedElementsAre("appeared " + std::to_string(inbox),
                                                "appeared " + std::to_string(drafts)));
}

TEST_F(WindowTrackerTest, ASupersededTrackStoresNothingAndOnlyTheOwnerClearsItsEntry) {
    // A 50 ms latency keeps both tracks in flight at once, so the second supersedes the first.
    world.setLatency(mail, 50ms);
    auto first = rt::spawn(tracker->trackApplication(appOf(mail)));
    auto second = rt::spawn(tracker->trackApplication(appOf(mail)));
    runtime.runUntil([&] { return first.isFinished() && second.isFinished(); }, 1h);
    // The superseded track stores and returns nothing; only the second logs, announces and leaves
    // no in-flight entry.
    EXPECT_THAT(*first.result(), IsEmpty());
    EXPECT_EQ(second.result()->size(), 2u);
    EXPECT_EQ(linesNamed("Application tracked"), 1u);
    EXPECT_EQ(takeEvents().size(), 2u);  // one appearance per window, from the second track
    EXPECT_EQ(vexilo::WindowTrackerAccess::inFlightTracks(*tracker), 0u);
}

TEST_F(WindowTrackerTest, TerminationAnnouncesEveryStoredWindowAndDropsWhatALateTrackFinds) {
    const CGWindowID notes = world.openWindow(mail, {.title = "Notes"});
    track(mail);
    // Notes is suppressed after it was stored; the next track adds Notes again, giving three
    // stored windows.
    tracker->repository()->suppressWindow(notes, mail);
    world.openWindow(mail, {.title = "Notes again"});
    track(mail);
    ASSERT_EQ(tracker->windowsForPID(mail).size(), 3u);
    takeEvents();

    tracker->handleApplicationTerminated(mail);
    // Termination announces each of the three stored windows and drops the entry and the
    // suppressions of the process.
    EXPECT_EQ(takeEvents().size(), 3u);
    {
        std::lock_guard lock(tracker->repository()->cacheLock);
        EXPECT_FALSE(tracker->repository()->entries.contains(mail));
        EXPECT_FALSE(tracker->repository()->suppressedWindowIDs.contains(mail));
    }
    // A track that finishes after the termination (its discovery ran before the quit) leaves
    // nothing behind and announces nothing.
    track(mail);
    EXPECT_THAT(tracker->windowsForPID(mail), IsEmpty());
    EXPECT_THAT(takeEvents(), IsEmpty());
    // A relaunch under the same id is tracked again, its suppression forgotten.
    tracker->handleApplicationLaunched(appOf(mail));
    runtime.advance(5s);
    // After the relaunch, all four windows are stored, the once-suppressed Notes included.
    EXPECT_EQ(tracker->windowsForPID(mail).size(), 4u);
}

TEST_F(WindowTrackerTest, AnApplicationNoLongerRegularIsPurgedWithOneEventPerWindow) {
    track(mail);
    takeEvents();
    world.setActivationPolicy(mail, platform::appkit::NSApplicationActivationPolicyAccessory);
    // An accessory application is no longer regular: the track returns nothing and purges both
    // stored windows with one disappearance each.
    EXPECT_THAT(runtime.runBlocking(tracker->trackApplication(appOf(mail))), IsEmpty());
    EXPECT_EQ(takeEvents().size(), 2u);
    EXPECT_THAT(tracker->windowsForPID(mail), IsEmpty());
    EXPECT_EQ(linesNamed("App no longer .regular, purging"), 1u);
}

TEST_F(WindowTrackerTest, AnIgnoredProcessIsNeitherTrackedNorLogged) {
    tracker->repository()->setIgnoredPIDs({mail});
    // Cleared after the set-up so any line would come from the track itself.
    log.clear();
    EXPECT_THAT(runtime.runBlocking(tracker->trackApplication(appOf(mail))), IsEmpty());
    EXPECT_THAT(log.lines, IsEmpty());
    EXPECT_THAT(takeEvents(), IsEmpty());
}

TEST_F(WindowTrackerTest, TheFullScanPurgesDeadWindowsSilently) {
    track(mail);
    takeEvents();
    world.closeWindow(inbox);
    runtime.runBlocking(tracker->performFullScan());
    EXPECT_EQ(storedIDs(mail), (std::vector{drafts}));
    // The full scan drops the closed Inbox without announcing it.
    EXPECT_THAT(takeEvents(), IsEmpty());
}

TEST_F(WindowTrackerTest, ASpaceChangeScansEverythingAfterItsWait) {
    tracker->handleSpaceChanged();
    // The space change waits 300 ms; at 299 ms no scan has started.
    runtime.advance(299ms);
    EXPECT_EQ(linesNamed("Performing full window scan"), 0u);
    runtime.advance(5s);
    EXPECT_EQ(linesNamed("Performing full window scan"), 1u);
    EXPECT_EQ(storedIDs(mail), (std::vector{inbox, drafts}));
}

TEST_F(WindowTrackerTest, AChangeReportIsPublishedAppearedThenDisappearedThenChanged) {
    track(mail);
    takeEvents();
    const auto stored = tracker->windowsForPID(mail);
    vexilo::WindowSet added = {stored[0]};
    vexilo::WindowSet modified = {stored[1]};
    // Window 77 is not stored, yet its disappearance is still published, between the appearance
    // and the change.
    tracker->publishChangeReport(vexilo::ChangeReport(added, {77}, modified));
    EXPECT_THAT(takeEvents(),
                ElementsAre("appeared " + std::to_string(stored[0].id()), "disappeared 77",
                            "changed " + std::to_string(stored[1].id())));
}

}  // namespace
