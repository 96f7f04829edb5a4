/*
 * Tests how windows of one application are discovered. A screen-capture pass filters shareable
 * content by size, layer and on-screen state, and an accessibility pass skips the windows that
 * pass already reported; the merged records list screen-capture ones first. Further tests cover
 * what skips the first pass (headless flag, missing grant, failed or late content), the builder
 * time limit, cancellation and the accessibility candidate rules. They also cover discoverNew,
 * which leaves out windows the repository already holds and can answer from the window list alone.
 * The fixture wires discovery to a fresh repository, captures log lines and opens three Mail
 * windows, one minimised.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AX.h"
#include "platform/runtime/Spawn.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RemoteTokenTap.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/WindowDiscovery.h"

namespace ax = platform::ax;
namespace cg = platform::cg;
namespace rt = platform::runtime;
namespace sck = platform::sck;
using namespace std::chrono_literals;
using platform::cg::CGWindowID;
using Records = vexilo::WindowDiscovery::Records;
using WindowIDs = vexilo::WindowDiscovery::WindowIDs;

namespace {

// Keeps record order, for tests where the order of the merged list matters.
std::vector<CGWindowID> idsOf(const Records& records) {
    std::vector<CGWindowID> ids;
    for (const auto& record : records) ids.push_back(record.id());
    return ids;
}

// A set comparison for tests where the order within a pass is not fixed.
std::set<CGWindowID> idSet(const Records& records) {
    const auto ids = idsOf(records);
    return {ids.begin(), ids.end()};
}

class WindowDiscoveryTest : public testsupport::DesktopFixture {
  protected:
    // The flag is process-wide; a test that sets it leaves the next test in its process unharmed.
    ~WindowDiscoveryTest() override { vexilo::setLibraryHeadless(false); }

    static platform::appkit::NSRunningApplicationRef appOf(pid_t pid) {
        return platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    }
    // runBlocking drives the simulated runtime until the task finishes, so simulated latencies
    // pass in virtual time and show in runtime.now().
    Records discover(pid_t pid) { return runtime.runBlocking(discovery.discover(appOf(pid))); }
    Records discoverNew(pid_t pid) {
        return runtime.runBlocking(discovery.discoverNew(appOf(pid)));
    }

    // The logged lines whose message starts with `prefix`.
    std::vector<std::string> linesStartingWith(std::string_view prefix) const {
        return log.linesStartingWith(prefix);
    }
    std::string pidText(pid_t pid) const { return "pid=" + std::to_string(pid); }

    // Counts journal entries by area, such as "sck" or "ax", to tell whether a pass touched its
    // framework at all.
    std::size_t callsInArea(std::string_view area) const {
        return std::ranges::count_if(world.journal(),
                                     [&](const sim::JournalEntry& e) { return e.area == area; });
    }

    // Discovers Mail and stores the records with these ids, as the tracker would.
    void storeDiscovered(const std::set<CGWindowID>& ids) {
        // Runs a full discover first, which counts as one shareable-content request for later
        // checks, then keeps only the records with the given ids.
        Records records = discover(mail);
        std::erase_if(records, [&](const auto& r) { return !ids.contains(r.id()); });
        repository->storeDiscovered(mail, vexilo::WindowSet(records.begin(), records.end()));
    }

    // Every window of Mail comes from the accessibility pass, none from the screen-capture
    // framework, and no capture gives a preview.
    void expectAccessibilityPassAlone() {
        // With the screen-capture pass skipped, the accessibility pass must find all three
        // windows, the minimised one included, and none gets a preview.
        const auto records = discover(mail);
        EXPECT_EQ(world.capture().shareableContentRequests(), 0);
        EXPECT_EQ(callsInArea("sck"), 0u);
        EXPECT_TRUE(linesStartingWith("SCK").empty());
        EXPECT_EQ(idSet(records), (std::set<CGWindowID>{inbox, drafts, archive}));
        EXPECT_EQ(linesStartingWith("AX discovery complete"),
                  std::vector<std::string>{"DEBUG AX discovery complete [" + pidText(mail) +
                                           ", found=3]"});
        for (const auto& record : records) EXPECT_EQ(record.cachedPreview(), nullptr);
    }

    // Shared between the fixture and discovery, so what storeDiscovered puts here is what
    // discoverNew checks against.
    std::shared_ptr<vexilo::WindowRepository> repository =
        std::make_shared<vexilo::WindowRepository>();
    vexilo::WindowDiscovery discovery{repository, {}, {}};
    testsupport::LogCapture log;

    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    // Inbox and Drafts are on screen and larger than 100 by 100. Archive is minimised, which
    // leaves it off screen and reachable only through accessibility.
    CGWindowID inbox =
        world.openWindow(mail, {.title = "Inbox", .frame = cg::CGRectMake(0, 25, 800, 600)});
    CGWindowID drafts =
        world.openWindow(mail, {.title = "Drafts", .frame = cg::CGRectMake(300, 200, 640, 480)});
    CGWindowID archive = world.openWindow(
        mail, {.title = "Archive", .frame = cg::CGRectMake(100, 100, 700, 500), .minimized = true});
};

// discover

TEST_F(WindowDiscoveryTest, DiscoverReportsScreenCaptureRecordsFirstThenTheOthers) {
    // Windows of another process, or of none, in the same content are never tested.
    const pid_t notes = world.launchApp({.name = "Notes"});
    const CGWindowID note = world.openWindow(notes, {.title = "Note"});
    // An ownerless shareable window in the same content, which must not turn into a Mail record.
    world.capture().addRawShareableWindow(sck::SCWindow(
        {.windowID = 7001, .frame = cg::CGRectMake(0, 0, 500, 500), .isOnScreen = true}));

    const auto records = discover(mail);

    ASSERT_EQ(records.size(), 3u);
    // The first two records come from the screen-capture pass; their order within the pass is not
    // checked.
    EXPECT_EQ((std::set<CGWindowID>{records[0].id(), records[1].id()}),
              (std::set<CGWindowID>{inbox, drafts}));
    EXPECT_EQ(records[2].id(), archive);  // minimised: off screen, so only accessibility has it
    EXPECT_TRUE(records[2].isMinimized());
    EXPECT_EQ(world.capture().shareableContentRequests(), 1);
    EXPECT_EQ(linesStartingWith("SCK window"),
              (std::vector<std::string>{
                  "DEBUG SCK window accepted [id=" + std::to_string(drafts) + ", app=Mail, " +
                      pidText(mail) +
                      ", title=Drafts, onScreen=true, layer=0, frame=(300.0, 200.0, 640.0, 480.0)]",
                  "DEBUG SCK window accepted [id=" + std::to_string(inbox) + ", app=Mail, " +
                      pidText(mail) +
                      ", title=Inbox, onScreen=true, layer=0, frame=(0.0, 25.0, 800.0, 600.0)]",
              }));
    // The screen-capture pass accepted two windows, so the accessibility pass below reports
    // found=1.
    EXPECT_EQ(
        linesStartingWith("SCK discovery complete"),
        std::vector<std::string>{"DEBUG SCK discovery complete [" + pidText(mail) + ", found=2]"});
    // The accessibility pass excluded the two: it accepted and reported only the third.
    EXPECT_EQ(linesStartingWith("AX window accepted"),
              std::vector<std::string>{"DEBUG AX window accepted [" + pidText(mail) +
                                       ", id=" + std::to_string(archive) +
                                       ", bounds=(100.0, 100.0, 700.0, 500.0)]"});
    EXPECT_EQ(
        linesStartingWith("AX discovery complete"),
        std::vector<std::string>{"DEBUG AX discovery complete [" + pidText(mail) + ", found=1]"});
    // The other application's window never appears among Mail's records.
    EXPECT_FALSE(idSet(records).contains(note));
}

TEST_F(WindowDiscoveryTest, HeadlessLibraryRunsTheAccessibilityPassAlone) {
    vexilo::setLibraryHeadless(true);
    expectAccessibilityPassAlone();
}

TEST_F(WindowDiscoveryTest, NoScreenCaptureGrantRunsTheAccessibilityPassAlone) {
    // A missing grant skips the screen-capture pass exactly as headless mode does.
    world.permissions().setScreenCaptureGranted(false);
    expectAccessibilityPassAlone();
}

TEST_F(WindowDiscoveryTest, UnavailableShareableContentLeavesEveryWindowToAccessibility) {
    struct Case {
        const char* name;
        bool fails;
        rt::Duration latency;
        bool screenCapturePass;
    } cases[] = {
        {"the request fails", true, 0s, false},
        {"the answer comes after 12 s", false, 12s, false},
        {"the answer comes after 9 s", false, 9s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Only the failing case sets the failure, and it is cleared at the end of every pass;
        // latency is set anew in each case.
        if (c.fails) world.capture().failShareableContent(sck::SCStreamErrorFailedToStart);
        world.capture().setShareableContentLatency(c.latency);
        const auto start = runtime.now();

        const auto records = discover(mail);

        // A late answer is dropped, but the request cannot be interrupted: discovery returns
        // when it comes.
        EXPECT_EQ(runtime.now() - start, c.latency);
        EXPECT_EQ(idSet(records), (std::set<CGWindowID>{inbox, drafts, archive}));
        EXPECT_EQ(linesStartingWith("SCK discovery complete").size(),
                  c.screenCapturePass ? 1u : 0u);
        // When the screen-capture pass counts, accessibility accepts only the minimised window;
        // otherwise it accepts all three.
        EXPECT_EQ(linesStartingWith("AX window accepted").size(), c.screenCapturePass ? 1u : 3u);
        world.capture().clearShareableContentFailure();
    }
}

TEST_F(WindowDiscoveryTest, BuilderPhaseLongerThanTenSecondsDropsEveryRecordOfThePass) {
    // One builder finishes after 1 s, the other only after 11 s.
    world.capture().setLatency(inbox, 1s);
    // With one builder past the limit, the whole pass is dropped, not just that window.
    world.capture().setLatency(drafts, 11s);
    world.capture().setLatency(archive, 11s);
    const auto app = appOf(mail);

    SCOPED_TRACE("the screen-capture pass");
    const auto fromSCK = runtime.runBlocking(discovery.discoverSCK(app, {}));
    // An engaged but empty result marks a pass that ran and kept nothing, as distinct from content
    // that could not be had.
    ASSERT_TRUE(fromSCK);  // an empty list, not an unavailable content
    EXPECT_TRUE(fromSCK->empty());

    SCOPED_TRACE("the accessibility pass");
    EXPECT_TRUE(runtime.runBlocking(discovery.discoverAX(app, {})).empty());

    SCOPED_TRACE("both within the limit");
    world.capture().setLatency(drafts, 8s);
    // Latencies of 1 s, 8 s and 0 s are all under the limit, so all three records are kept.
    world.capture().setLatency(archive, 0s);
    EXPECT_EQ(runtime.runBlocking(discovery.discoverAX(app, {})).size(), 3u);
}

TEST_F(WindowDiscoveryTest, ScreenCaptureWindowWithoutButtonsMayComeFromAccessibility) {
    // A window without close or minimise buttons, large and on screen, which the screen-capture
    // pass does not count in its found=2.
    const CGWindowID panel = world.openWindow(mail, {.title = "Panel",
                                                     .frame = cg::CGRectMake(50, 60, 400, 300),
                                                     .closeButton = false,
                                                     .minimizeButton = false});

    const auto records = discover(mail);

    EXPECT_EQ(
        linesStartingWith("SCK discovery complete"),
        std::vector<std::string>{"DEBUG SCK discovery complete [" + pidText(mail) + ", found=2]"});
    ASSERT_EQ(records.size(), 4u);
    // The panel and the minimised window both come from the accessibility pass, after the two
    // screen-capture records; their order between them is not checked.
    EXPECT_EQ((std::set<CGWindowID>{records[2].id(), records[3].id()}),
              (std::set<CGWindowID>{panel, archive}));
}

TEST_F(WindowDiscoveryTest, CancelledDiscoveryStopsBeforeTheAccessibilityWork) {
    world.capture().setShareableContentLatency(5s);
    // Cancelled at 1 s while the 5 s shareable-content request is still pending.
    auto handle = rt::spawn(rt::globalExecutor(), discovery.discover(appOf(mail)));
    runtime.advance(1s);
    handle.cancel();
    // Cleared after the cancel, so the journal only shows what happens once the answer arrives.
    world.clearJournal();
    runtime.advance(5s);

    ASSERT_TRUE(handle.isFinished());
    // The cancelled task finishes with an empty result and makes no accessibility call.
    EXPECT_TRUE(handle.result()->empty());
    EXPECT_EQ(callsInArea("ax"), 0u);
}

TEST_F(WindowDiscoveryTest, CancelledDiscoveryEndsTheProbeOfASlowApplicationWithinOneCall) {
    // Every call on Mail takes 300 ms: the probe's 1,000 ids alone would take five minutes.
    world.setLatency(mail, 300ms);
    rt::JoinHandle<Records> handle;
    // The tap sees each remote-token id as it is requested and cancels the task when id 20 comes
    // up.
    testsupport::RemoteTokenTap tap([&](std::uint64_t id) {
        if (id == 20) handle.cancel();
    });
    handle = rt::spawn(rt::globalExecutor(), discovery.discover(appOf(mail)));
    const auto started = runtime.now();
    // runUntil gives up after an hour of virtual time, so a probe that ignores the cancel fails
    // here and does not hang.
    ASSERT_TRUE(runtime.runUntil([&] { return handle.isFinished(); }, 1h));

    const auto journal = world.journal();
    // Searching from the end finds the last remote-token call, not the first.
    const auto rbegin = std::make_reverse_iterator(journal.end());
    const auto rend = std::make_reverse_iterator(journal.begin());
    const auto lastToken = std::ranges::find_if(
        rbegin, rend, [](const auto& e) { return e.call == "_AXUIElementCreateWithRemoteToken"; });
    ASSERT_NE(lastToken, rend);
    EXPECT_EQ(lastToken->name, "20");
    // The subrole of id 20 is the one call on Mail after the stop; no candidate is tested.
    ASSERT_EQ(std::distance(rbegin, lastToken), 1);
    EXPECT_EQ(journal.back().name, "AXSubrole");
    EXPECT_LT(runtime.now() - started, 30s);  // against five minutes without the stop
}

// The screen-capture window test

TEST_F(WindowDiscoveryTest, ScreenCaptureWindowTestNeedsSizeLayerZeroAndTheScreen) {
    // The size minimum is inclusive: 100 passes, while 99.9 in either dimension fails. The layer
    // must be 0, and the window must be on screen.
    struct Case {
        const char* name;
        cg::CGRect frame;
        std::int64_t layer;
        bool onScreen;
        bool acceptable;
    } cases[] = {
        {"exactly 100 by 100", cg::CGRectMake(0, 0, 100, 100), 0, true, true},
        {"99.9 wide", cg::CGRectMake(0, 0, 99.9, 100), 0, true, false},
        {"99.9 high", cg::CGRectMake(0, 0, 100, 99.9), 0, true, false},
        {"layer 3", cg::CGRectMake(0, 0, 800, 600), 3, true, false},
        {"off screen", cg::CGRectMake(0, 0, 800, 600), 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sck::SCWindow window({.windowID = 5,
                                    .frame = c.frame,
                                    .title = "Inbox",
                                    .windowLayer = c.layer,
                                    .isOnScreen = c.onScreen,
                                    .owningApplication = sck::SCRunningApplication(mail, "Mail")});
        EXPECT_EQ(discovery.isAcceptableSCKWindow(window), c.acceptable);
    }
    // Cleared so the only line left is the rejection of the ownerless window.
    log.clear();
    const sck::SCWindow orphan(
        {.windowID = 6, .frame = cg::CGRectMake(-0.5, 25.25, 1512, 1e-3), .windowLayer = -20});
    EXPECT_FALSE(discovery.isAcceptableSCKWindow(orphan));
    // A missing owner is logged as "?", a missing title as "nil", and frame values with at least
    // one decimal place.
    EXPECT_EQ(log.lines,
              std::vector<std::string>{
                  "DEBUG SCK window rejected [id=6, app=?, pid=?, title=nil, onScreen=false, "
                  "layer=-20, frame=(-0.5, 25.25, 1512.0, 0.001)]"});
}

// Accessibility candidates

TEST_F(WindowDiscoveryTest, AccessibilityCandidatesAreTheWindowsAUserCanReach) {
    // A window on a Space that is not on screen, for the off-screen exclusion below.
    const sim::SpaceID hiddenSpace = world.windowServer().addSpace({.onScreen = false});
    world.openWindow(mail, {.title = "Elsewhere", .spaces = std::vector{hiddenSpace}});
    world.openWindow(mail, {.title = "Ghost", .ghost = true});
    world.openWindow(mail, {.title = "Tiny", .frame = cg::CGRectMake(0, 0, 99, 99)});
    // Not in the "AXWindows" list, so it can only be reached through remote tokens.
    const CGWindowID unlisted =
        world.openWindow(mail, {.title = "Unlisted", .listedInAXWindows = false});
    const pid_t photos = world.launchApp({.name = "Photos", .hidden = true});
    const CGWindowID holiday = world.openWindow(photos, {.title = "Holiday"});
    // Fails a test if any window id comes up twice, and checks that each candidate's descriptor
    // carries the same id.
    const auto collect = [&](pid_t pid, const WindowIDs& excluded) {
        std::set<CGWindowID> ids;
        for (const auto& c : discovery.collectAXCandidates(pid, excluded, *appOf(pid))) {
            EXPECT_TRUE(ids.insert(c.windowID).second) << "twice: " << c.windowID;
            EXPECT_EQ(c.descriptor.windowID(), c.windowID);
        }
        return ids;
    };

    // The window the remote tokens reach besides "AXWindows" counts once; a minimised window
    // is accepted off screen; a window off screen on a hidden Space, a ghost and a tiny one are
    // not.
    EXPECT_EQ(collect(mail, {}), (std::set<CGWindowID>{inbox, drafts, archive, unlisted}));
    // Excluded ids are dropped even when they would otherwise be candidates.
    EXPECT_EQ(collect(mail, {inbox, unlisted}), (std::set<CGWindowID>{drafts, archive}));
    // A hidden application's windows are off screen, yet its user can bring them back.
    EXPECT_EQ(collect(photos, {}), std::set<CGWindowID>{holiday});
}

TEST_F(WindowDiscoveryTest, MatchedCandidateNeverTakesAnIdAnEarlierOneTook) {
    // Two windows with the same title, whose id lookup through _AXUIElementGetWindow fails for
    // both, so the title alone cannot tell them apart.
    const pid_t editor = world.launchApp({.name = "Editor"});
    const CGWindowID first = world.openWindow(editor, {.title = "Untitled"});
    const CGWindowID second = world.openWindow(editor, {.title = "Untitled"});
    for (CGWindowID id : {first, second}) {
        world.accessibility().failAttribute(world.windowElement(id), "_AXUIElementGetWindow",
                                            ax::kAXErrorFailure);
    }
    std::set<CGWindowID> ids;
    for (const auto& c : discovery.collectAXCandidates(editor, {}, *appOf(editor))) {
        ids.insert(c.windowID);
    }
    // Each window gets its own id; neither candidate takes the id already given to the other.
    EXPECT_EQ(ids, (std::set<CGWindowID>{first, second}));
}

// discoverNew

TEST_F(WindowDiscoveryTest, DiscoverNewAnswersFromOneListWhenTheStoreHoldsEveryWindow) {
    // Every window Mail has is already stored, so the fast path applies.
    storeDiscovered({inbox, drafts, archive});
    const auto app = appOf(mail);
    world.clearJournal();
    log.clear();

    EXPECT_TRUE(runtime.runBlocking(discovery.discoverNew(app)).empty());

    EXPECT_EQ(log.lines,
              std::vector<std::string>{"DEBUG discoverNew fast-path: no uncached CG IDs [" +
                                       pidText(mail) + ", cached=3]"});
    const auto journal = world.journal();
    // The fast path makes a single window-list call and nothing else: no screen-capture or
    // accessibility work.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].call, "CGWindowListCopyWindowInfo");
}

TEST_F(WindowDiscoveryTest, DiscoverNewRunsBothPassesWhenTheServerListsNoWindow) {
    const pid_t idle = world.launchApp({.name = "Idle"});
    // The server lists no window for Idle, so the fast path has nothing to compare with the store.
    world.openWindow(idle, {.title = "Status", .layer = 25});

    EXPECT_TRUE(discoverNew(idle).empty());

    EXPECT_TRUE(linesStartingWith("discoverNew fast-path").empty());
    // Without the fast path, both passes run: one shareable-content request, and an accessibility
    // pass that finds nothing.
    EXPECT_EQ(world.capture().shareableContentRequests(), 1);
    EXPECT_EQ(linesStartingWith("AX new-window discovery complete"),
              std::vector<std::string>{"DEBUG AX new-window discovery complete [" + pidText(idle) +
                                       ", found=0]"});
}

TEST_F(WindowDiscoveryTest, DiscoverNewReportsOnlyWindowsTheStoreDoesNotHold) {
    storeDiscovered({inbox});
    log.clear();

    const auto records = discoverNew(mail);

    // Drafts comes from the screen-capture pass and Archive from accessibility, each counted
    // found=1. The stored Inbox is left out of both.
    EXPECT_EQ(idsOf(records), (std::vector<CGWindowID>{drafts, archive}));
    EXPECT_EQ(linesStartingWith("SCK new-window discovery complete"),
              std::vector<std::string>{"DEBUG SCK new-window discovery complete [" + pidText(mail) +
                                       ", found=1]"});
    EXPECT_EQ(linesStartingWith("AX new-window discovery complete"),
              std::vector<std::string>{"DEBUG AX new-window discovery complete [" + pidText(mail) +
                                       ", found=1]"});
}

TEST_F(WindowDiscoveryTest, DiscoverNewWithTheGateClosedExcludesOnlyStoredWindows) {
    storeDiscovered({inbox});
    // Headless mode is turned on only after storeDiscovered, so the one shareable-content request
    // below is the one its discover made.
    vexilo::setLibraryHeadless(true);

    const auto records = discoverNew(mail);

    // With the screen-capture pass closed off, the accessibility pass reports every window except
    // the stored Inbox.
    EXPECT_EQ(idSet(records), (std::set<CGWindowID>{drafts, archive}));
    EXPECT_EQ(world.capture().shareableContentRequests(), 1);  // the first discover's only
}

}  // namespace
