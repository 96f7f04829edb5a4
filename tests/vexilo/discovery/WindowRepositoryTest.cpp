/*
 * Tests for the window repository, which keeps captured window records per process and reports
 * what each merge changed. The fixture launches a simulated Mail process, gives every test a fresh
 * store and captures its log lines, so each test can check both the store's state and the exact
 * messages and details it logged. Most tests feed passes through storeDiscovered and inspect the
 * change report, then read the stored set back through the query methods. Others cover
 * suppressions, removals, preview freshness against the simulated clock, purging through a
 * validity callback, and the asynchronous query forms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/DesktopFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/WindowRepository.h"

namespace {

using platform::cg::CGWindowID;
using platform::runtime::Date;
using testsupport::makeRecord;
using testsupport::RecordDescription;
using vexilo::CapturedWindow;
using vexilo::Logger;
using vexilo::WindowSet;
using namespace std::chrono_literals;

class WindowRepositoryTest : public testsupport::DesktopFixture {
  protected:
    // Every record belongs to Mail and, with no object id given, its element is made from the
    // window id, so two calls with the same id give equal records that differ only in title.
    CapturedWindow window(CGWindowID id, std::optional<std::string> title = "Inbox") {
        return makeRecord({.id = id, .pid = mail, .title = std::move(title)});
    }
    // Takes the record by value and returns the changed copy, so a record can be given a preview
    // inline inside a pass's initialiser list.
    CapturedWindow withPreview(CapturedWindow record, platform::cf::ImageRef image, Date stamp) {
        record.setCachedPreview(std::move(image));
        record.setPreviewTimestamp(stamp);
        return record;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines) out.push_back(line.message);
        return out;
    }
    // Sorted, because the store's iteration order is unspecified and the tests compare against
    // fixed lists.
    std::vector<CGWindowID> ids(const std::vector<CapturedWindow>& windows) const {
        std::vector<CGWindowID> out;
        for (const auto& w : windows) out.push_back(w.id());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads the simulated runtime clock, which moves only through runtime.advance or setDate, so
    // stamps taken here are exact.
    Date now() { return runtime.clock().date(); }

    std::shared_ptr<vexilo::WindowRepository> store = std::make_shared<vexilo::WindowRepository>();
    testsupport::LogCapture log;
    // A reference into the capture, so lines.clear() empties what the store logged and later
    // checks see only the calls that follow.
    std::vector<testsupport::LogEntry>& lines = log.entries;  // what the store logged
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    // A 4 by 4 filled image used as a cached preview.
    platform::cf::ImageRef image = platform::cf::Image::filled(4, 4, {1, 2, 3, 255});
};

// A pass for an ignored pid is dropped before anything happens: no change, no entry and not even
// the merge-result line.
TEST_F(WindowRepositoryTest, MergeOfIgnoredProcessStoresAndLogsNothing) {
    store->setIgnoredPIDs({mail});
    const auto report = store->storeDiscovered(mail, {window(1)});
    EXPECT_FALSE(report.hasChanges());
    EXPECT_FALSE(store->entries.contains(mail));
    EXPECT_TRUE(lines.empty());
}

// An empty pass still creates the process's entry and logs the merge counts, but reports nothing
// changed.
TEST_F(WindowRepositoryTest, MergeOfEmptyPassCreatesEntryAndLogsOnlyTheMergeResult) {
    const auto report = store->storeDiscovered(mail, {});
    EXPECT_FALSE(report.hasChanges());
    EXPECT_TRUE(store->entries.contains(mail));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Store merge result");
    EXPECT_EQ(lines[0].details, "pid=" + std::to_string(mail) + ", old=0, discovered=0, merged=0");
}

// The second pass finds only window 2, renamed: window 1 stays stored (merged=2 from old=2,
// discovered=1), and the report holds just the rename as a modification.
TEST_F(WindowRepositoryTest, MergeKeepsWindowsThePassNoLongerFindsAndReportsOnlyRealChanges) {
    const auto first = store->storeDiscovered(mail, {window(1), window(2)});
    EXPECT_EQ(first.added().size(), 2u);
    EXPECT_EQ(lines.back().message, "Repository updated");
    EXPECT_EQ(lines.back().details,
              "pid=" + std::to_string(mail) + ", added=2, removed=0, modified=0");

    // Cleared so that the merge-result line of this pass is lines.front().
    lines.clear();
    const auto second = store->storeDiscovered(mail, {window(2, "Inbox (1)")});
    EXPECT_TRUE(second.removed().empty());
    EXPECT_TRUE(second.added().empty());
    ASSERT_EQ(second.modified().size(), 1u);
    EXPECT_EQ(second.modified().begin()->title(), "Inbox (1)");
    EXPECT_EQ(ids(store->windowsForPID(mail)), (std::vector<CGWindowID>{1, 2}));
    EXPECT_EQ(lines.front().details,
              "pid=" + std::to_string(mail) + ", old=2, discovered=1, merged=2");

    lines.clear();
    // Repeating the same pass changes nothing, so only the merge result is logged and "Repository
    // updated" is not.
    EXPECT_FALSE(store->storeDiscovered(mail, {window(2, "Inbox (1)")}).hasChanges());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Store merge result"}));
}

// The merge builds its report from the records it replaces; it must say what comparing the whole
// set before and after says. Passes find random parts of twelve windows, renamed, moved or
// minimised at random, sometimes with two elements for one window and with suppressed windows.
TEST_F(WindowRepositoryTest, MergeReportIsTheDifferenceOfTheSetBeforeAndAfter) {
    // A fixed seed makes every run take the same 300 passes.
    std::mt19937 random(7);
    // Window 11 is suppressed before any merge, so every pass that finds it must still leave it
    // out of the store.
    store->suppressWindow(11, mail);
    for (int merge = 0; merge < 300; ++merge) {
        SCOPED_TRACE("merge " + std::to_string(merge));
        WindowSet pass;
        for (CGWindowID id = 1; id <= 12; ++id) {
            // Each window is left out of about a third of the passes, which exercises keeping
            // windows a pass no longer finds.
            if (random() % 3 == 0) continue;
            // The title is one of three values in three passes out of four and absent otherwise; x
            // is 0 or 1; the object id is id or id + 100, so a window can come back with another
            // element and thus as an unequal record.
            CapturedWindow record = makeRecord(
                {.id = id,
                 .pid = mail,
                 .title = random() % 4
                              ? std::optional<std::string>("T" + std::to_string(random() % 3))
                              : std::nullopt,
                 .bounds = platform::cg::CGRectMake(random() % 2, 0, 100, 100),
                 .objectID = id + 100 * (random() % 2)});
            record.setIsMinimized(random() % 5 == 0);
            pass.insert(record);
            // About one window in six also gets a second record with object id id + 1000, two
            // elements answering for one window number.
            if (random() % 6 == 0)
                pass.insert(makeRecord({.id = id, .pid = mail, .objectID = id + 1000}));
        }
        // Snapshots the stored set before the merge, so computeChangeReport can diff the whole
        // before and after sets for comparison with the merge's own report.
        const auto beforeList = store->windowsForPID(mail);
        const WindowSet before(beforeList.begin(), beforeList.end());
        const auto report = store->storeDiscovered(mail, std::move(pass));
        const auto afterList = store->windowsForPID(mail);
        const WindowSet after(afterList.begin(), afterList.end());
        const auto expected = vexilo::computeChangeReport(before, after);
        EXPECT_EQ(report.added(), expected.added());
        EXPECT_EQ(report.modified(), expected.modified());
        // Records are equal by id, owner and element alone: each reported record must also carry
        // the values the store now holds for it.
        for (const WindowSet* reported : {&report.added(), &report.modified()}) {
            for (const CapturedWindow& record : *reported) {
                // Finds the stored record with the same id, owner and element.
                const auto stored = after.find(record);
                ASSERT_NE(stored, after.end());
                EXPECT_EQ(record.title(), stored->title());
                EXPECT_EQ(record.isMinimized(), stored->isMinimized());
                EXPECT_TRUE(platform::cg::CGRectEqualToRect(record.bounds(), stored->bounds()));
                EXPECT_EQ(record.cachedPreview(), stored->cachedPreview());
            }
        }
        // Windows missing from a pass are kept, so a merge reports no removals.
        EXPECT_TRUE(report.removed().empty());
        EXPECT_EQ(lines.back().message,
                  report.hasChanges() ? "Repository updated" : "Store merge result");
        EXPECT_GE(after.size(), before.size());
        EXPECT_EQ(vexilo::firstWindowWithID(after, 11), nullptr);
    }
}

// updateWindows plants two records for window 1 directly (object ids 1 and 77); a pass finding it
// under object id 78 must leave only that one record.
TEST_F(WindowRepositoryTest, RediscoveredWindowReplacesEveryStoredRecordOfItsId) {
    // Two elements answered for one window number: the merge keeps only the discovered record.
    const CapturedWindow twin = makeRecord({.id = 1, .pid = mail, .objectID = 77});
    store->updateWindows(mail, [&](WindowSet& set) { set = {window(1), twin}; });
    store->storeDiscovered(mail,
                           {makeRecord({.id = 1, .pid = mail, .title = "New", .objectID = 78})});
    const auto stored = store->windowsForPID(mail);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title(), "New");
    EXPECT_EQ(stored[0].axElement()->objectID(), 78u);
}

// Window 1 comes back without a preview and keeps the stored image and its earlier stamp; window 2
// brings its own, which replaces both.
TEST_F(WindowRepositoryTest, RediscoveredWindowKeepsStoredPreviewUnlessItBringsItsOwn) {
    const Date earlier = now();
    store->storeDiscovered(
        mail, {withPreview(window(1), image, earlier), withPreview(window(2), image, earlier)});
    // Advanced so the old and new stamps differ and the test can tell which one was kept.
    runtime.advance(10s);
    const auto own = platform::cf::Image::filled(1, 1, {});
    store->storeDiscovered(mail, {window(1, "Renamed"), withPreview(window(2), own, now())});

    const auto first = store->windowWithID(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "Renamed");
    EXPECT_EQ(first->cachedPreview(), image);
    EXPECT_EQ(first->previewTimestamp(), earlier);
    const auto second = store->windowWithID(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cachedPreview(), own);
    EXPECT_EQ(second->previewTimestamp(), now());
}

// Each suppressWindow call logs a line, even a repeated one, and suppression also drops the window
// already stored.
TEST_F(WindowRepositoryTest, SuppressedWindowIsSkippedUntilSuppressionsAreCleared) {
    store->storeDiscovered(mail, {window(1), window(2)});
    lines.clear();
    store->suppressWindow(2, mail);
    store->suppressWindow(2, mail);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Suppressed window", "Suppressed window"}));
    EXPECT_EQ(lines[0].details, "pid=" + std::to_string(mail) + ", windowID=2");
    EXPECT_TRUE(store->isSuppressed(2, mail));
    EXPECT_EQ(ids(store->windowsForPID(mail)), (std::vector<CGWindowID>{1}));

    // A pass that finds the suppressed window 2 again neither stores nor reports it.
    EXPECT_FALSE(store->storeDiscovered(mail, {window(1), window(2)}).hasChanges());
    EXPECT_EQ(ids(store->windowsForPID(mail)), (std::vector<CGWindowID>{1}));

    lines.clear();
    store->clearSuppressions(mail);
    store->clearSuppressions(mail);  // nothing left: no second line
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cleared suppressions"}));
    // Once suppressions are cleared the same window is stored and reported as added.
    EXPECT_EQ(store->storeDiscovered(mail, {window(2)}).added().size(), 1u);
}

// Neither suppressing nor removing a window of a process with no entry creates one, yet the
// suppression is recorded.
TEST_F(WindowRepositoryTest, SuppressionOfProcessWithoutEntryCreatesNoEntry) {
    store->suppressWindow(9, mail);
    store->removeWindow(mail, 9);
    EXPECT_FALSE(store->entries.contains(mail));
    EXPECT_TRUE(store->isSuppressed(9, mail));
}

// removeAllEntries empties the windows but leaves suppressions; removeApplication drops both the
// entry and the process's suppressions.
TEST_F(WindowRepositoryTest, RemovalsDropEntriesButKeepWhatTheyShould) {
    store->storeDiscovered(mail, {window(1), window(2)});
    store->suppressWindow(3, mail);
    store->removeAllEntries();
    EXPECT_TRUE(store->allWindows().empty());
    EXPECT_TRUE(store->isSuppressed(3, mail)) << "removeAllEntries keeps suppressions";

    store->ensureEntry(mail);
    store->removeApplication(mail);
    EXPECT_FALSE(store->entries.contains(mail));
    EXPECT_FALSE(store->isSuppressed(3, mail));
}

// Window 1 is stamped 1 ms before window 2; after 5 s more, window 1 is 5.001 s old and stale,
// window 2 exactly 5 s old and fresh, so the limit is inclusive.
TEST_F(WindowRepositoryTest, PreviewExactlyAsOldAsTheDurationIsFreshAndOlderOnesExpire) {
    store->setPreviewCacheDuration(5.0);
    store->storeDiscovered(mail, {window(1), window(2), window(3)});
    store->setCachedPreview(image, 1);
    runtime.advance(1ms);
    store->setCachedPreview(image, 2);
    runtime.advance(5s);  // window 1: 5.001 s old, window 2: exactly 5 s
    EXPECT_EQ(store->freshPreviewWindowIDs(mail), (vexilo::WindowRepository::WindowIDSet{2}));
    EXPECT_EQ(store->allFreshPreviewWindowIDs(), (vexilo::WindowRepository::WindowIDSet{2}));

    // Expiry clears both the image and the timestamp of stale windows only; window 2 keeps its
    // preview.
    store->expireStalePreviews();
    const auto first = store->windowWithID(1);
    EXPECT_EQ(first->cachedPreview(), nullptr);
    EXPECT_EQ(first->previewTimestamp(), std::nullopt);
    EXPECT_EQ(store->cachedPreview(2), image);
}

// After the clock goes back an hour the stamp lies an hour ahead, and a negative age counts as
// stale, not fresh.
TEST_F(WindowRepositoryTest, PreviewStampedInTheFutureIsStale) {
    store->storeDiscovered(mail, {window(1)});
    store->setCachedPreview(image, 1);
    runtime.clock().setDate(now() - 1h);  // the wall clock was set back
    EXPECT_TRUE(store->freshPreviewWindowIDs(mail).empty());
    store->expireStalePreviews();
    EXPECT_EQ(store->cachedPreview(1), nullptr);
}

// Setting a preview for an id no entry holds alters no stored record and creates no entry.
TEST_F(WindowRepositoryTest, PreviewForUnknownWindowChangesNothing) {
    store->storeDiscovered(mail, {window(1)});
    store->setCachedPreview(image, 99);
    EXPECT_EQ(store->cachedPreview(1), nullptr);
    EXPECT_EQ(store->cachedPreview(99), nullptr);
    EXPECT_EQ(store->entries.size(), 1u);
}

// The callback gets each stored window's element and returns true to keep it: only object id 1
// passes, so windows 2 and 4 are purged.
TEST_F(WindowRepositoryTest, PurgeDropsFailingWindowsButKeepsOnesReplacedDuringTheTest) {
    store->storeDiscovered(mail, {window(1), window(2), window(3), window(4)});
    lines.clear();
    const auto replacement =
        makeRecord({.id = 3, .pid = mail, .title = "Reopened", .objectID = 300});
    const auto remaining =
        store->purgeInvalidWindows(mail, [&](const platform::ax::AXUIElementRef& e) {
            // The test runs without the lock: the store can change under it.
            if (e->objectID() == 3) {
                store->updateWindows(mail, [&](WindowSet& set) {
                    vexilo::eraseWindowsWithID(set, 3);
                    set.insert(replacement);
                });
            }
            return e->objectID() == 1;
        });
    std::vector<CGWindowID> left;
    for (const auto& w : remaining) left.push_back(w.id());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<CGWindowID>{1, 3}));
    EXPECT_EQ(store->windowWithID(3)->title(), "Reopened");

    ASSERT_EQ(messages(), (std::vector<std::string>{"Purify checking", "Purging invalid windows"}));
    // The first line counts the records held before checking.
    EXPECT_EQ(lines[0].details, "pid=" + std::to_string(mail) + ", cached=4");
    // Removal order follows the store's iteration order, which is unspecified.
    const std::string prefix = "pid=" + std::to_string(mail) + ", count=2, ids=";
    const std::string purged = lines[1].details.value_or("");
    EXPECT_TRUE(purged == prefix + "[2, 4]" || purged == prefix + "[4, 2]") << purged;
}

// A process with no entry gives an empty result without calling the callback or logging.
TEST_F(WindowRepositoryTest, PurgeOfEmptyProcessCallsNothingAndLogsNothing) {
    bool called = false;
    EXPECT_TRUE(
        store->purgeInvalidWindows(mail, [&](const auto&) { return called = true; }).empty());
    EXPECT_FALSE(called);
    EXPECT_TRUE(lines.empty());
}

// A precomposed é matches e followed by a combining acute accent, a record without a bundle id
// never matches, and an empty query finds nothing.
TEST_F(WindowRepositoryTest, BundleQueryComparesAsUnicodeTextAndSkipsRecordsWithoutOne) {
    store->storeDiscovered(mail, {makeRecord({.id = 1, .pid = mail, .bundleID = "com.caf\u00e9"}),
                                  makeRecord({.id = 2, .pid = mail, .bundleID = std::nullopt}),
                                  makeRecord({.id = 3, .pid = mail, .bundleID = "com.other"})});
    EXPECT_EQ(ids(store->windowsForBundleID("com.cafe\u0301")), (std::vector<CGWindowID>{1}));
    EXPECT_TRUE(store->windowsForBundleID("").empty());
}

// Across processes the order is by last interaction, newest first: t + 2s (window 2), t + 1s
// (window 3), then t (window 1).
TEST_F(WindowRepositoryTest, AllWindowsPutTheLatestInteractionFirst) {
    const Date t = now();
    const pid_t notes = world.launchApp({.name = "Notes"});
    store->storeDiscovered(mail, {makeRecord({.id = 1, .pid = mail, .lastInteraction = t}),
                                  makeRecord({.id = 2, .pid = mail, .lastInteraction = t + 2s})});
    store->storeDiscovered(notes, {makeRecord({.id = 3, .pid = notes, .lastInteraction = t + 1s})});
    std::vector<CGWindowID> order;
    for (const auto& w : store->allWindows()) order.push_back(w.id());
    EXPECT_EQ(order, (std::vector<CGWindowID>{2, 3, 1}));
}

// Of three entries, the accessory-policy helper and the process that has quit are left out,
// leaving only Mail.
TEST_F(WindowRepositoryTest, TrackedApplicationsAreTheRunningRegularOnes) {
    const pid_t helper = world.launchApp(
        {.name = "Helper", .policy = platform::appkit::NSApplicationActivationPolicyAccessory});
    const pid_t ended = world.launchApp({.name = "Gone"});
    for (pid_t pid : {mail, helper, ended}) store->ensureEntry(pid);
    world.quit(ended);
    const auto apps = store->trackedRegularApplications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0]->processIdentifier(), mail);
}

// windowsForPID answers copies, so editing one leaves the store as it was.
TEST_F(WindowRepositoryTest, QueriesAnswerCopiesAndModifyReportsItsEdit) {
    store->storeDiscovered(mail, {window(1)});
    auto copy = store->windowsForPID(mail);
    copy[0].setIsMinimized(true);
    EXPECT_FALSE(store->windowWithID(1)->isMinimized());

    // Window 1 keeps its identity but changes value, so it is reported as modified; window 2 is
    // new and is reported as added.
    const auto report = store->modifyWindows(mail, [&](WindowSet& set) {
        CapturedWindow minimised = *set.begin();
        minimised.setIsMinimized(true);
        set = {minimised, window(2)};
    });
    EXPECT_EQ(report.modified().size(), 1u);
    EXPECT_EQ(report.added().size(), 1u);
    EXPECT_TRUE(store->windowWithID(1)->isMinimized());
}

// Each asynchronous query is run to completion on the simulated runtime and must give what its
// synchronous form gives.
TEST_F(WindowRepositoryTest, AsyncQueriesAnswerLikeTheirSynchronousForms) {
    store->storeDiscovered(mail, {window(1), window(2)});
    const WindowSet windows = runtime.runBlocking(store->windowsAsyncForPID(mail));
    EXPECT_EQ(windows.size(), 2u);
    const auto one = runtime.runBlocking(store->windowAsyncWithID(2));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id(), 2u);
    EXPECT_EQ(runtime.runBlocking(store->allWindowsAsync()).size(), 2u);
    EXPECT_EQ(runtime.runBlocking(store->windowsAsyncForBundleID("com.example.app")).size(), 2u);
}

}  // namespace
