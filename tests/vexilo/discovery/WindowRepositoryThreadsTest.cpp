// The store entered from several real threads at once: merges, queries, preview writes and
// removals race, and afterwards the store's invariants still hold. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/Countdown.h"
#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/discovery/WindowRepository.h"

namespace {

using platform::cg::CGWindowID;
using testsupport::makeRecord;
using vexilo::CapturedWindow;
using vexilo::WindowSet;
using namespace std::chrono_literals;

// The three processes the workers share; each worker moves to another one every round, so every
// process's windows are merged from several threads at once.
constexpr std::array<pid_t, 3> kPids = {601, 602, 603};
constexpr CGWindowID kKept = 60;    // per process, merged again and again, never removed
constexpr CGWindowID kDoomed = 10;  // per process, stored once, then removed or purged
// 150 rounds let the opened count reach kKept: 4 + 112 / 2 is 60 by round 112, and later even
// rounds pass all 60 windows, so the final checks can expect every kept window.
constexpr int kRounds = 150;

// Packs the process id into the window id so ids of different processes never collide: keptID(601,
// 5) is 601005.
CGWindowID keptID(pid_t pid, CGWindowID i) { return static_cast<CGWindowID>(pid) * 1000 + i; }
// Doomed ids sit at 500 and above in a process's block: doomedID(601, 3) is 601503, while kept ids
// stay below 60.
CGWindowID doomedID(pid_t pid, CGWindowID i) { return keptID(pid, 500 + i); }
// Tells the ranges apart by the last three digits: 601503 % 1000 is 503, which is doomed; 601059
// gives 59, which is kept.
bool isDoomed(CGWindowID id) { return id % 1000 >= 500; }

// A record is consistent when image and time stamp are both present or both absent; a torn preview
// write would leave one without the other.
bool previewFieldsPaired(const CapturedWindow& w) {
    return (w.cachedPreview() != nullptr) == w.previewTimestamp().has_value();
}

struct Observed {
    std::atomic<int> faults{0};
    std::mutex mutex;
    std::map<CGWindowID, int> addedCount;  // guarded by mutex

    // fetch_add returns the count before the increment, so only the first ten faults are printed.
    void fault(const char* what) {
        if (faults.fetch_add(1) < 10) std::fprintf(stderr, "store fault: %s\n", what);
    }
};

// Requires that a merge only ever adds, and tallies the windows reported as added so the test can
// demand exactly one report per kept window over all workers.
void mergeRounds(vexilo::WindowRepository& store, Observed& observed, int worker) {
    std::map<CGWindowID, int> added;
    for (int round = 0; round < kRounds; ++round) {
        // Worker w in round r takes pid index (w + r) % 3, so the four mergers spread over the
        // processes differently every round.
        const pid_t pid = kPids[(worker + round) % kPids.size()];
        WindowSet pass;
        // The processes open windows as the rounds go on, so new windows race in every phase;
        // each pass finds a different part of them, some renamed.
        const CGWindowID opened = std::min<CGWindowID>(kKept, 4 + round / 2);
        // Even rounds pass every opened window from 0; odd rounds pass only odd ones. Round 7
        // opens 7 and passes 1, 3 and 5, so windows left out of a pass must survive it.
        for (CGWindowID i = round % 2; i < opened; i += 1 + (round % 2)) {
            pass.insert(makeRecord({.id = keptID(pid, i),
                                    .pid = pid,
                                    .title = "Window " + std::to_string((round + i) % 4)}));
        }
        const auto report = store.storeDiscovered(pid, std::move(pass));
        if (!report.removed().empty()) observed.fault("a merge reported a removal");
        for (const auto& w : report.added()) {
            // The doomed windows were stored before the workers start and are never passed to a
            // merge, so reporting one as added is a fault.
            if (isDoomed(w.id())) observed.fault("a merge added a window it was not given");
            ++added[w.id()];
        }
    }
    // The shared tally is locked once per worker, after all its rounds.
    std::lock_guard lock(observed.mutex);
    for (const auto& [id, count] : added) observed.addedCount[id] += count;
}

// Reads four times as many rounds as a merger runs; the calls whose results are discarded only put
// those readers into the race.
void queryRounds(const vexilo::WindowRepository& store, Observed& observed, int worker) {
    for (int round = 0; round < kRounds * 4; ++round) {
        const pid_t pid = kPids[(worker + round) % kPids.size()];
        std::set<CGWindowID> seen;
        for (const auto& w : store.windowsForPID(pid)) {
            if (!seen.insert(w.id()).second) observed.fault("two records of one window");
            if (!previewFieldsPaired(w)) observed.fault("preview without its time stamp");
        }
        const auto all = store.allWindows();
        // Neighbours must not rise in last interaction time, so the list comes newest first.
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (all[i - 1].lastInteractionTime() < all[i].lastInteractionTime()) {
                observed.fault("allWindows out of order");
            }
        }
        const auto one = store.windowWithID(keptID(pid, round % kKept));
        if (one && one->ownerPID() != pid) observed.fault("a window under another process");
        (void)store.freshPreviewWindowIDs(pid);
        (void)store.allFreshPreviewWindowIDs();
        (void)store.windowsForBundleID("com.example.app");
        (void)store.cachedPreview(keptID(pid, round % kKept));
    }
}

void previewRounds(vexilo::WindowRepository& store) {
    const auto image = platform::cf::Image::filled(2, 2, {9, 9, 9, 255});
    for (int round = 0; round < kRounds * 4; ++round) {
        const pid_t pid = kPids[round % kPids.size()];
        store.setCachedPreview(image, keptID(pid, round % kKept));
        // Rounds 0, 14 and 28 set 30 seconds, rounds 7, 21 and 35 set zero, and the expiry runs
        // right after each change.
        if (round % 7 == 0) {
            // A zero freshness makes every preview stale, so the expiry really clears some.
            store.setPreviewCacheDuration(round % 2 ? 0.0 : 30.0);
            store.expireStalePreviews();
        }
    }
}

void removalRounds(vexilo::WindowRepository& store) {
    for (CGWindowID i = 0; i < kDoomed; ++i) {
        for (pid_t pid : kPids) {
            // Even i removes one window by id; odd i purges, which drops every remaining doomed
            // record of that process at once, so a later removeWindow may find its window already
            // gone.
            if (i % 2 == 0) {
                store.removeWindow(pid, doomedID(pid, i));
            } else {
                store.purgeInvalidWindows(pid, [](const platform::ax::AXUIElementRef& element) {
                    // The predicate calls an element valid unless its object id falls in the
                    // doomed range.
                    return !isDoomed(static_cast<CGWindowID>(element->objectID()));
                });
            }
            // Ignoring a process that takes no part races with the merges' ignored test.
            store.setIgnoredPIDs(i % 2 ? std::unordered_set<pid_t>{9999}
                                       : std::unordered_set<pid_t>{});
        }
    }
}

TEST(WindowRepositoryThreads, RacingMergesQueriesPreviewsAndRemovalsKeepTheStoreConsistent) {
    auto store = std::make_shared<vexilo::WindowRepository>();
    Observed observed;
    for (pid_t pid : kPids) {
        WindowSet doomed;
        for (CGWindowID i = 0; i < kDoomed; ++i) {
            doomed.insert(makeRecord({.id = doomedID(pid, i), .pid = pid}));
        }
        // Each process starts with ten doomed windows, all reported added.
        EXPECT_EQ(store->storeDiscovered(pid, std::move(doomed)).added().size(), kDoomed);
    }

    testsupport::Countdown finished(4 + 2 + 1 + 1);  // one for each worker started below
    std::latch go(1);  // every worker starts at once, so the first merges collide too
    std::vector<std::thread> workers;
    // Each worker blocks on go, runs its body, then counts down finished, so the main thread can
    // wait with a time limit before joining.
    auto start = [&](auto body) {
        workers.emplace_back([&finished, &go, body = std::move(body)] {
            go.wait();
            body();
            finished.countDown();
        });
    };
    for (int i = 0; i < 4; ++i) start([&, i] { mergeRounds(*store, observed, i); });
    for (int i = 0; i < 2; ++i) start([&, i] { queryRounds(*store, observed, i); });
    start([&] { previewRounds(*store); });
    start([&] { removalRounds(*store); });
    go.count_down();
    if (!finished.waitFor(120s)) {
        std::fprintf(stderr, "the store's workers did not finish: a deadlock\n");
        std::abort();  // the workers still use this frame; they cannot be left running
    }
    // Every body has returned by now, so join only waits for the threads to exit.
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(observed.faults.load(), 0);
    // The end state is read straight from the store's entries, under the store's own lock.
    std::lock_guard storeLock(store->cacheLock);
    for (pid_t pid : kPids) {
        SCOPED_TRACE(pid);
        std::map<CGWindowID, int> records;
        for (const auto& w : store->entries.at(pid)) {
            ++records[w.id()];
            EXPECT_TRUE(previewFieldsPaired(w)) << w.id();
        }
        // Merges, previews and purges all raced on each kept window, yet it must end with exactly
        // one record.
        for (CGWindowID i = 0; i < kKept; ++i) {
            EXPECT_EQ(records[keptID(pid, i)], 1) << "window " << keptID(pid, i);
        }
        for (CGWindowID i = 0; i < kDoomed; ++i) {
            EXPECT_FALSE(records.contains(doomedID(pid, i))) << "window " << doomedID(pid, i);
        }
    }
    // One added report per kept window: two merges racing on a new window must not both report it.
    std::lock_guard observedLock(observed.mutex);
    for (pid_t pid : kPids) {
        for (CGWindowID i = 0; i < kKept; ++i) {
            EXPECT_EQ(observed.addedCount[keptID(pid, i)], 1) << "window " << keptID(pid, i);
        }
    }
}

}  // namespace
