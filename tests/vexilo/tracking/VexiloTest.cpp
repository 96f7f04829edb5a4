/*
 * Checks the facade's bookkeeping around the tracker on a simulated desktop: the launching and
 * tracked application lists with their launch time-outs, which observed properties announce
 * changes, badge refresh, the headless flag copied downwards, the log handler, query ordering,
 * restarting, and per-application window versions. Each test drives the world and the manual
 * runtime and then reads the facade. A helper repeats a will-launch announcement for an
 * application already running, which the world would not send on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSNotification.h"
#include "tests/vexilo/discovery/WindowRecords.h"
#include "tests/vexilo/tracking/VexiloFixture.h"
#include "vexilo/discovery/LibraryHeadless.h"

namespace {

namespace appkit = platform::appkit;
using namespace std::chrono_literals;
using testsupport::AnnouncementCounter;
using vexilo::Vexilo;

class VexiloTest : public testsupport::VexiloFixture {
  protected:
    // One more will-launch announcement of a running application.
    void announceWillLaunch(pid_t pid) {
        platform::foundation::NSUserInfo info;
        // The user info carries the running application under the workspace application key, as
        // the facade reads it from a will-launch announcement.
        info.emplace(std::string(appkit::NSWorkspaceApplicationKey), appOf(pid));
        world.announcements().postRawWorkspaceNotification(
            appkit::NSWorkspaceWillLaunchApplicationNotification, info);
        // Runs the runtime until idle so the facade has handled the announcement before the caller
        // checks the lists.
        runtime.runUntilIdle();
    }
};

TEST_F(VexiloTest, TwoLaunchAnnouncementsListTheApplicationTwiceUntilItsFirstWindow) {
    facade->start();
    settle();
    const pid_t notes = world.launchApp({.name = "Notes"});
    runtime.runUntilIdle();
    announceWillLaunch(notes);
    // Each will-launch adds the process again, so it is listed twice while only one time-out
    // exists per process.
    EXPECT_EQ(pidsOf(facade->launchingApplications()), (std::vector<pid_t>{notes, notes}));
    EXPECT_EQ(facade->launchTimeoutCount(), 1u) << "the second time-out replaces the first";

    world.openWindow(notes, {.title = "Note"});
    settle();
    // The first window clears both listings and the time-out at once, and the process is tracked
    // once.
    EXPECT_TRUE(facade->launchingApplications().empty());
    EXPECT_FALSE(facade->hasLaunchTimeout(notes));
    EXPECT_EQ(std::ranges::count(pidsOf(facade->trackedApplications()), notes), 1);
}

TEST_F(VexiloTest, ALaunchEndsAtTerminationOrThirtySecondsWithoutAWindow) {
    const pid_t quick = world.launchApp({.name = "Quick"});
    const pid_t slow = world.launchApp({.name = "Slow"});
    runtime.runUntilIdle();
    ASSERT_EQ(pidsOf(facade->launchingApplications()), (std::vector<pid_t>{quick, slow}));

    world.quit(quick);
    runtime.runUntilIdle();
    // Termination ends the launch of Quick at once and cancels its time-out.
    EXPECT_EQ(pidsOf(facade->launchingApplications()), (std::vector<pid_t>{slow}));
    EXPECT_FALSE(facade->hasLaunchTimeout(quick));

    // One millisecond short of the launch time-out Slow is still launching; the next millisecond,
    // exactly the time-out, ends it.
    runtime.advance(Vexilo::kLaunchTimeout - 1ms);
    EXPECT_EQ(pidsOf(facade->launchingApplications()), (std::vector<pid_t>{slow}));
    runtime.advance(1ms);
    EXPECT_TRUE(facade->launchingApplications().empty());
    EXPECT_EQ(facade->launchTimeoutCount(), 0u);
    EXPECT_EQ(pidsOf(facade->trackedApplications()), (std::vector<pid_t>{slow}))
        << "the did-launch made an entry; the time-out leaves it";
}

TEST_F(VexiloTest, ObservedFieldsAnnounceRealChangesAndInPlaceEdits) {
    // Each counter reads one observed property; the counts checked below are announcements of that
    // property after this point.
    AnnouncementCounter headless([&] { (void)facade->headless(); });
    AnnouncementCounter launching([&] { (void)facade->launchingApplications(); });
    AnnouncementCounter tracked([&] { (void)facade->trackedApplications(); });
    AnnouncementCounter timeouts([&] { (void)facade->launchTimeoutCount(); });

    facade->setHeadless(false);
    // The facade starts not headless, so writing false again announces nothing.
    EXPECT_EQ(headless.count(), 0) << "an equal write is silent";
    facade->setHeadless(true);
    EXPECT_EQ(headless.count(), 1);

    // A termination of a process in neither list still edits both in place, once each, and
    // removes a time-out that is not there.
    world.quit(finder);
    runtime.runUntilIdle();
    EXPECT_EQ(launching.count(), 1);
    EXPECT_EQ(tracked.count(), 1);
    EXPECT_EQ(timeouts.count(), 1);
}

TEST_F(VexiloTest, AFullRefreshWithNothingKnownReadsNoBadge) {
    dock.addItem("Finder");
    world.clearJournal();
    log.lines.clear();
    // With no tracked application and no state, the refresh logs only its trigger line and reads
    // no status label, even though the Dock has an item.
    facade->refreshAllBadges();
    runtime.runUntilIdle();
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{"DEBUG Badge full refresh triggered [tracked=0, states=0]"}));
    for (const auto& e : world.journal()) EXPECT_NE(e.name, "AXStatusLabel");
}

TEST_F(VexiloTest, HeadlessIsCopiedOnEveryWrite) {
    vexilo::setLibraryHeadless(true);
    facade->tracker()->setHeadless(true);
    facade->tracker()->setScreenshotHeadless(true);
    AnnouncementCounter headless([&] { (void)facade->headless(); });
    // The facade's own value is already false, so nothing is announced, yet the write still copies
    // false to the library flag, the tracker and its screenshots.
    facade->setHeadless(false);
    EXPECT_EQ(headless.count(), 0);
    EXPECT_FALSE(vexilo::isLibraryHeadless());
    EXPECT_FALSE(facade->tracker()->headless());
    EXPECT_FALSE(facade->tracker()->screenshotHeadless());
}

TEST_F(VexiloTest, LogHandlerReadsAsNoneAndReceivesLevelWords) {
    std::vector<std::string> lines;
    Vexilo::setLogHandler([&](std::string_view level, std::string_view message,
                              std::optional<std::string_view> details) {
        lines.push_back(std::string(level) + " " + std::string(message) + " " +
                        std::string(details.value_or("-")));
    });
    // The getter reads as empty even while a handler is installed, yet the logger below still
    // reaches it.
    EXPECT_FALSE(Vexilo::logHandler());
    vexilo::Logger::warning("Careful", "x=1");
    vexilo::Logger::debug("Plain");
    // Levels arrive as words, WARN and DEBUG; a missing details value shows as the dash put in by
    // the handler.
    EXPECT_EQ(lines, (std::vector<std::string>{"WARN Careful x=1", "DEBUG Plain -"}));
    Vexilo::setLogHandler({});
    EXPECT_FALSE(vexilo::Logger::hasHandler());
}

TEST_F(VexiloTest, QueriesSortNewestFirstAndStartNoScan) {
    const pid_t mail = world.launchApp({.name = "Mail"});
    world.openWindow(mail, {.title = "Inbox"});
    runtime.runUntilIdle();
    world.clearJournal();
    // The facade was not started, so the store holds nothing for Mail even though it has a window,
    // and the query does not scan to find it.
    EXPECT_TRUE(runtime.runBlocking(facade->windowsFor(appOf(mail))).empty());
    for (const auto& e : world.journal()) {
        EXPECT_NE(e.area, "ax") << "a query reads the store only: " << e.call;
    }

    // Dates 900 hours plus s seconds after the epoch, so the times 1, 5, 5 and 3 give a known
    // order.
    const auto at = [](int s) { return platform::runtime::Date(std::chrono::hours(900) + 1s * s); };
    facade->tracker()->repository()->updateWindows(mail, [&](vexilo::WindowSet& set) {
        set.insert(testsupport::makeRecord({.id = 1, .pid = mail, .lastInteraction = at(1)}));
        set.insert(testsupport::makeRecord({.id = 2, .pid = mail, .lastInteraction = at(5)}));
        set.insert(testsupport::makeRecord({.id = 3, .pid = mail, .lastInteraction = at(5)}));
        set.insert(testsupport::makeRecord({.id = 4, .pid = mail, .lastInteraction = at(3)}));
    });
    std::vector<platform::cg::CGWindowID> stored;
    // Records the store's own order of windows 2 and 3, which share the newest time.
    for (const auto& w : facade->tracker()->repository()->windowsForPID(mail)) {
        if (w.id() == 2 || w.id() == 3) stored.push_back(w.id());
    }
    std::vector<platform::cg::CGWindowID> ids;
    for (const auto& w : windowsOf(mail)) ids.push_back(w.id());
    ASSERT_EQ(ids.size(), 4u);
    // Sorting newest first gives 2 and 3 (time 5) in store order, then 4 (time 3), then 1 (time
    // 1).
    EXPECT_EQ((std::vector<platform::cg::CGWindowID>{ids[0], ids[1]}), stored)
        << "equal times keep the store's order";
    EXPECT_EQ(ids[2], 4u);
    EXPECT_EQ(ids[3], 1u);
    EXPECT_EQ(runtime.runBlocking(facade->windowWithID(4))->id(), 4u);
    // The query by bundle id returns all four inserted records.
    EXPECT_EQ(runtime.runBlocking(facade->windowsForBundleID("com.example.app")).size(), 4u);
}

TEST_F(VexiloTest, StopThenStartResumesTrackingWithTheSubscriptionsKept) {
    facade->start();
    settle();
    const std::size_t subscriptions = facade->cancellableCount();
    facade->stop();
    facade->start();
    const pid_t mail = world.launchApp({.name = "Mail"});
    const auto inbox = world.openWindow(mail, {.title = "Inbox"});
    settle();
    // Stop and start again keep the same three subscriptions rather than adding another set, and
    // tracking resumes.
    EXPECT_EQ(facade->cancellableCount(), subscriptions);
    EXPECT_EQ(subscriptions, 3u);
    EXPECT_EQ(windowsOf(mail).size(), 1u);
    EXPECT_EQ(windowsOf(mail).front().id(), inbox);
}

TEST_F(VexiloTest, AStateAdvancesOnItsWindowsAndEveryStateOnAnUnknownDisappearance) {
    facade->start();
    settle();
    const pid_t mail = world.launchApp({.name = "Mail"});
    const pid_t notes = world.launchApp({.name = "Notes"});
    settle();
    auto mailState = facade->appStateFor(mail);
    auto notesState = facade->appStateFor(appOf(notes));
    // Asking by pid and by running application both give the one state kept per process.
    EXPECT_EQ(facade->appStateFor(mail), mailState) << "one state per process";

    const auto inbox = world.openWindow(mail, {.title = "Inbox"});
    settle();
    EXPECT_GE(mailState->windowVersion(), 1u);
    // Opening a window of Mail advances only the state of Mail.
    EXPECT_EQ(notesState->windowVersion(), 0u);
    EXPECT_EQ(mailState->windowCount(), 1u);

    const auto before = notesState->windowVersion();
    world.closeWindow(inbox);
    settle();
    EXPECT_EQ(mailState->windowCount(), 0u);
    // Closing Inbox advances Notes too, as the test name says a disappearance of a window no
    // longer stored advances every state.
    EXPECT_GT(notesState->windowVersion(), before) << "a window no longer stored advances all";
}

}  // namespace
