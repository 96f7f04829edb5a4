// The whole facade as an application uses it: the shared instance, start, a subscription to the
// window events, desktop changes in the simulated machine, queries, a preview refresh, a close,
// a quit and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sim/dock/Dock.h"
#include "tests/support/DesktopFixture.h"
#include "tests/vexilo/tracking/TrackerFixture.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/tracking/Vexilo.h"

namespace {

using namespace std::chrono_literals;
using vexilo::Vexilo;

class VexiloSharedTest : public testsupport::DesktopFixture {
  protected:
    // The headless flag is process-wide, so resetting it here keeps it from leaking into later
    // tests.
    ~VexiloSharedTest() override { vexilo::setLibraryHeadless(false); }
    bool saw(const std::string& line) const {
        return std::ranges::find(events, line) != events.end();
    }
    // Events are described as strings of a kind followed by the window number, so expected lines
    // are built from this.
    static std::string id(platform::cg::CGWindowID w) { return std::to_string(w); }

    pid_t finder = world.launchApp(sim::AppDescription::finder());
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    platform::cg::CGWindowID inbox = world.openWindow(mail, {.title = "Inbox"});
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    platform::cg::CGWindowID note = world.openWindow(notes, {.title = "Groceries"});
    std::vector<std::string> events;
};

TEST_F(VexiloSharedTest, AnApplicationDrivesTheWholeLibrary) {
    // Lets the fixture's launches and windows settle before the library is first taken.
    runtime.runUntilIdle();
    const auto& library = Vexilo::shared();
    EXPECT_EQ(&Vexilo::shared(), &library) << "one instance";
    // Five seconds: the later six-second advance makes every preview older than this, so the
    // refresh captures all of them again.
    library->setPreviewCacheDuration(5.0);
    // Every event is recorded as its description; the subscription is kept in a local so it lasts
    // the whole test.
    auto subscription = library->events().subscribe(
        [this](const vexilo::WindowEvent& e) { events.push_back(testsupport::describe(e)); });
    library->start();
    // One second lets the start-up scan find the windows of Mail and Notes.
    runtime.advance(1s);
    EXPECT_TRUE(saw("appeared " + id(inbox)));
    EXPECT_TRUE(saw("appeared " + id(note)));

    // The desktop changes: a new window, a move, a new application.
    const auto compose = world.openWindow(mail, {.title = "Compose"});
    const pid_t photos = world.launchApp({.name = "Photos"});
    const auto album = world.openWindow(photos, {.title = "Album"});
    runtime.advance(1s);
    world.moveWindow(inbox, {300, 200});
    runtime.advance(1s);
    EXPECT_TRUE(saw("appeared " + id(compose)));
    EXPECT_TRUE(saw("changed " + id(inbox)));
    EXPECT_TRUE(saw("appeared " + id(album)));

    auto app =
        platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(mail);
    // Windows come newest interaction first; the move of Inbox touched it after Compose opened, so
    // it leads.
    auto windows = runtime.runBlocking(library->windowsFor(app));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows.front().id(), inbox) << "the moved window was touched last";

    // Previews older than the five seconds the application asked for are captured again.
    runtime.advance(6s);
    // Cleared before the refresh so only preview events from this refresh are checked.
    events.clear();
    runtime.runBlocking(library->refreshPreviewsFor(app));
    EXPECT_TRUE(saw("preview " + id(inbox)));
    EXPECT_TRUE(saw("preview " + id(compose)));
    windows = runtime.runBlocking(library->windowsFor(app));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows.front().cachedPreview());

    events.clear();
    auto record = *library->tracker()->repository()->windowWithID(compose);
    ASSERT_TRUE(runtime.runBlocking(library->closeWindow(record)));
    runtime.advance(1s);
    EXPECT_EQ(std::ranges::count(events, "disappeared " + id(compose)), 1);
    EXPECT_FALSE(world.window(compose));

    events.clear();
    // Notes quits 300 ms after the request, well inside the 2.0 s time-out, so the two seconds
    // advanced below cover the clean-up.
    world.workspace().setQuitBehaviour(notes, {sim::QuitBehaviour::Kind::quitsAfterDelay, 300ms});
    library->quitApplication(*library->tracker()->repository()->windowWithID(note),
                             Vexilo::QuitMode::terminate, 2.0);
    runtime.advance(2s);
    // Exactly one event: the quit announces the window of Notes once and nothing else.
    EXPECT_EQ(events, (std::vector<std::string>{"disappeared " + id(note)}));
    EXPECT_TRUE(runtime.runBlocking(library->windowsForPID(notes)).empty());
    for (const auto& a : library->trackedApplications()) EXPECT_NE(a->processIdentifier(), notes);

    library->stop();
    events.clear();
    world.openWindow(photos, {.title = "Second album"});
    runtime.advance(2s);
    // After stop, a new window in the world raises no event even two seconds later.
    EXPECT_TRUE(events.empty()) << "stopped: the desktop is no longer followed";
}

}  // namespace
