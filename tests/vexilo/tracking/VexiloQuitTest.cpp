/*
 * Exercises closing windows and quitting applications through the facade on a simulated desktop
 * driven by a manual runtime. The fixture launches Mail with one closable window and one without a
 * close button, starts the facade, settles and drains the start-up events, so each test sees only
 * its own events. The close tests check the returned error, the announced disappearances and the
 * suppression that keeps a closed window out of the store. A table of quit behaviours, modes and
 * time-outs checks when the per-process state is cleaned up and when the ignored-request line is
 * logged. The last test checks that every per-process table is empty after the clean-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "tests/vexilo/tracking/VexiloFixture.h"
#include "vexilo/discovery/WindowManipulationError.h"

namespace {

using namespace std::chrono_literals;
using sim::QuitBehaviour;
using vexilo::Vexilo;

class VexiloQuitTest : public testsupport::VexiloFixture {
  protected:
    // Members are initialised before this body runs, so Mail and both windows already exist when
    // the facade starts and its first scan finds them.
    VexiloQuitTest() {
        facade->start();
        settle();
        takeEvents();
    }
    // A look-up of the process by the library (each quit poll asks whether it has ended).
    int lookUps(pid_t pid) const {
        int n = 0;
        // Only entries for this process count, so look-ups made for other applications in the same
        // case do not inflate the number.
        for (const auto& e : world.journal()) n += e.call == "NSRunningApplication" && e.pid == pid;
        return n;
    }
    bool logged(const std::string& line) const {
        // Compares whole lines, so the expected text must match the logged line exactly, including
        // the bracketed pid.
        return std::ranges::find(log.lines, line) != log.lines.end();
    }

    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    platform::cg::CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    // Draft is opened without a close button, which is what makes its close request fail in the
    // first test.
    platform::cg::CGWindowID draft =
        world.openWindow(mail, {.title = "Draft", .closeButton = false});
};

TEST_F(VexiloQuitTest, CloseWithoutButtonFailsAndChangesNothing) {
    auto record = facade->tracker()->repository()->windowWithID(draft);
    ASSERT_TRUE(record);
    const auto result = runtime.runBlocking(facade->closeWindow(*record));
    ASSERT_FALSE(result);
    // The error is a variant, and std::get throws if it holds another alternative, which would
    // fail the test rather than pass it silently.
    EXPECT_EQ(std::get<vexilo::WindowManipulationError>(result.error()),
              vexilo::WindowManipulationError::closeButtonNotFound);
    settle();
    // A failed close must announce nothing, leave the window unsuppressed and leave it open in the
    // simulated world.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_FALSE(facade->tracker()->repository()->isSuppressed(draft, mail));
    EXPECT_TRUE(world.window(draft));
}

TEST_F(VexiloQuitTest, CloseSendsOneDisappearanceAndKeepsTheWindowOut) {
    auto record = facade->tracker()->repository()->windowWithID(inbox);
    ASSERT_TRUE(record);
    ASSERT_TRUE(runtime.runBlocking(facade->closeWindow(*record)));
    settle();
    const auto sent = takeEvents();
    // Counting both the exact line and every disappearance proves there is one event in all, with
    // no duplicate for Inbox and none for Draft.
    EXPECT_EQ(std::ranges::count(sent, "disappeared " + std::to_string(inbox)), 1);
    EXPECT_EQ(std::ranges::count_if(
                  sent, [](const std::string& e) { return e.starts_with("disappeared"); }),
              1);
    EXPECT_FALSE(facade->tracker()->repository()->windowWithID(inbox));

    // Discovery finds the window again (an application slow to close it): it is not stored.
    facade->tracker()->repository()->storeDiscovered(mail, {*record});
    EXPECT_FALSE(facade->tracker()->repository()->windowWithID(inbox));
}

TEST_F(VexiloQuitTest, QuitTiming) {
    struct Case {
        std::string name;
        QuitBehaviour behaviour;
        Vexilo::QuitMode mode;
        // In seconds, as passed to quitApplication; zero or less makes the facade give up at once.
        double timeout;
        // Whether the app state is gone within the five-second wait; ignoredLine is whether the
        // debug line is logged; request is the journal call name of the quit request.
        bool cleanedUp;
        bool ignoredLine;
        std::string request;
    };
    const std::vector<Case> cases = {
        {"quits within the first poll",
         {QuitBehaviour::Kind::quitsAfterDelay, 100ms},
         Vexilo::QuitMode::terminate,
         1.0,
         true,
         false,
         "terminate"},
        {"ignores the request",
         {QuitBehaviour::Kind::ignoresTerminate},
         Vexilo::QuitMode::terminate,
         1.0,
         false,
         true,
         "terminate"},
        {"time-out of zero",
         {QuitBehaviour::Kind::quitsAtOnce},
         Vexilo::QuitMode::terminate,
         0.0,
         false,
         true,
         "terminate"},
        {"force obeyed",
         {QuitBehaviour::Kind::ignoresTerminate},
         Vexilo::QuitMode::forceTerminate,
         1.0,
         true,
         false,
         "forceTerminate"},
        {"ignores both",
         {QuitBehaviour::Kind::ignoresBoth},
         Vexilo::QuitMode::forceTerminate,
         0.6,
         false,
         true,
         "forceTerminate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t app = world.launchApp({.name = "App " + c.name});
        const auto window = world.openWindow(app, {.title = "W"});
        settle();
        auto record = facade->tracker()->repository()->windowWithID(window);
        ASSERT_TRUE(record);
        // Creates the per-process state whose removal the wait below watches; the local copy keeps
        // the test's handle alive.
        auto state = facade->appStateFor(app);
        world.workspace().setQuitBehaviour(app, c.behaviour);
        world.clearJournal();
        // Clearing the journal and the log makes look-ups and lines counted below belong to this
        // case only.
        log.lines.clear();
        const auto start = runtime.now();

        facade->quitApplication(*record, c.mode, c.timeout);
        const std::string ignored =
            "DEBUG App ignored quit request [pid=" + std::to_string(app) + "]";
        if (c.timeout <= 0) {
            EXPECT_TRUE(logged(ignored)) << "logged at once";
        }
        const bool ended = runtime.runUntil([&] { return !facade->hasAppState(app); }, 5s);
        EXPECT_EQ(ended, c.cleanedUp);
        if (c.cleanedUp) {
            // Even with a 100 ms delay, the clean-up happens exactly one poll interval after the
            // request, because the first poll already sees the process gone.
            EXPECT_EQ(runtime.now() - start, Vexilo::kQuitPollInterval);
        }
        // Two more seconds pass every time-out in the table, 1.0 s at most, so a due ignored line
        // has been logged by now.
        runtime.advance(2s);
        EXPECT_EQ(logged(ignored), c.ignoredLine);
        bool requested = false;
        for (const auto& e : world.journal()) requested |= e.call == c.request && e.pid == app;
        EXPECT_TRUE(requested);
        if (c.name == "ignores the request") {
            // The request's look-up, then one per poll: about five in a second.
            EXPECT_GE(lookUps(app), 5);
            EXPECT_LE(lookUps(app), 7);
        }
        // An application that never quit is ended in the world so the next case starts without it.
        if (!c.cleanedUp) world.quit(app);
        settle();
    }
}

TEST_F(VexiloQuitTest, AfterTheCleanUpNothingOfTheProcessIsLeft) {
    dock.addItem("Notes");
    dock.setBadge("Notes", "2");
    const pid_t notes = world.launchApp({.name = "Notes"});
    const auto note = world.openWindow(notes, {.title = "Note"});
    settle();
    facade->refreshBadge(notes);
    auto state = facade->appStateFor(notes);
    settle();
    ASSERT_EQ(facade->badgeStore()->badge(notes), "2");
    auto record = facade->tracker()->repository()->windowWithID(note);
    ASSERT_TRUE(record);
    // Window 99 belongs to no window of Notes; it only gives the suppression table an entry for
    // Notes that the clean-up must remove.
    facade->tracker()->repository()->suppressWindow(99, notes);
    facade->tracker()->repository()->storeDiscovered(notes, {*record});
    takeEvents();

    world.workspace().setQuitBehaviour(notes, {QuitBehaviour::Kind::quitsAfterDelay, 50ms});
    facade->quitApplication(*record, Vexilo::QuitMode::terminate, 2.0);
    // Three seconds cover the 50 ms quit delay, the poll and the 2.0 s time-out.
    runtime.advance(3s);

    const auto& repository = facade->tracker()->repository();
    EXPECT_TRUE(repository->windowsForPID(notes).empty());
    {
        // The store's maps are read under its own cache lock, as the repository guards them.
        std::lock_guard lock(repository->cacheLock);
        EXPECT_FALSE(repository->entries.contains(notes));
        EXPECT_FALSE(repository->suppressedWindowIDs.contains(notes));
    }
    EXPECT_EQ(facade->badgeStore()->badge(notes), std::nullopt);
    EXPECT_FALSE(facade->hasAppState(notes));
    EXPECT_FALSE(facade->hasLaunchTimeout(notes));
    EXPECT_EQ(std::ranges::count(pidsOf(facade->launchingApplications()), notes), 0);
    EXPECT_EQ(std::ranges::count(pidsOf(facade->trackedApplications()), notes), 0);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"disappeared " + std::to_string(note)}))
        << "the clean-up and the termination handling announce the window once between them";
    // The state held by the test still advances its window version when the clean-up removes the
    // window.
    EXPECT_GE(state->windowVersion(), 1u);
}

}  // namespace
