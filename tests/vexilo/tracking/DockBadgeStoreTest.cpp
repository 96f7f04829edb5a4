/*
 * Exercises DockBadgeStore against a simulated Dock. refreshBadge and refreshBadges read a Dock
 * item's status label through the accessibility layer, store it per pid and report whether the
 * stored badge changed. Dock items are looked up in a cache that is rebuilt on a miss. The tests
 * count rebuilds as journal reads of the Dock application's children, and count status-label reads
 * directly. A second miss within two seconds of a rebuild clears the badge instead of rebuilding,
 * unless the cache was invalidated or the rebuild failed. Badges are optional strings, so an empty
 * label is a badge and an absent one is not.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ax/AXConstants.h"
#include "sim/dock/Dock.h"
#include "tests/support/DesktopFixture.h"
#include "vexilo/tracking/DockBadgeStore.h"

namespace {

namespace ax = platform::ax;
using namespace std::chrono_literals;
using sim::StatusLabel;
using vexilo::DockBadgeStore;

class DockBadgeStoreTest : public testsupport::DesktopFixture {
  protected:
    // Each attempt to rebuild starts with a read of the Dock application's children.
    int rebuildAttempts() const {
        // The journal covers everything since the fixture was built, so reads made by earlier
        // steps of the same test are counted too.
        int n = 0;
        for (const auto& e : world.journal()) {
            if (e.pid == dock.pid() && e.element == "application" &&
                e.name == ax::kAXChildrenAttribute) {
                ++n;
            }
        }
        return n;
    }
    int statusLabelReads() const {
        int n = 0;
        // Counts reads of the attribute on any element of any process, so two items read in one
        // pass would count twice.
        for (const auto& e : world.journal()) n += e.name == "AXStatusLabel" ? 1 : 0;
        return n;
    }

    // Members are initialised after the base fixture's world, in declaration order. Mail and Notes
    // run but have no Dock item until a test adds one.
    sim::Dock dock{world, world.accessibility()};
    pid_t mail = world.launchApp({.name = "Mail", .bundleID = "com.example.mail"});
    pid_t notes = world.launchApp({.name = "Notes", .bundleID = "com.example.notes"});
    // A default store has no cached Dock elements, so the first refresh of any pid starts with a
    // rebuild.
    DockBadgeStore store;
};

TEST_F(DockBadgeStoreTest, FirstMissRebuildsAndReadsTheBadge) {
    dock.addItem("Mail");
    dock.setBadge("Mail", "3");

    // The cache is empty, so this rebuilds (attempt 1), finds the Mail item and reads "3". Going
    // from no badge to "3" counts as a change.
    EXPECT_TRUE(store.refreshBadge(mail));
    EXPECT_EQ(store.badge(mail), "3");
    EXPECT_EQ(rebuildAttempts(), 1);
    EXPECT_FALSE(store.refreshBadge(mail)) << "the same text again is no change";
    EXPECT_EQ(rebuildAttempts(), 1) << "a cached item is read without a rebuild";
}

TEST_F(DockBadgeStoreTest, SecondMissWithinTwoSecondsRemovesTheBadgeWithoutRebuilding) {
    dock.addItem("Mail");
    // Notes has no item, so this miss rebuilds once and finds nothing. The stored badge stays
    // absent, which is no change. The rebuild starts the two-second hold.
    ASSERT_FALSE(store.refreshBadge(notes)) << "no item and no badge before: no change";
    EXPECT_EQ(rebuildAttempts(), 1);

    store.setBadge(notes, "1");
    // At 1.9 s the hold is still on. The next miss removes the stored "1" without rebuilding, even
    // though the Dock now shows Notes with "5".
    runtime.advance(1900ms);
    dock.addItem("Notes");
    dock.setBadge("Notes", "5");
    EXPECT_TRUE(store.refreshBadge(notes)) << "the old badge is removed";
    EXPECT_EQ(store.badge(notes), std::nullopt);
    EXPECT_EQ(rebuildAttempts(), 1);

    // 1.9 s + 0.1 s = 2.0 s since the rebuild. The hold ends at exactly two seconds, so this miss
    // rebuilds (attempt 2) and finds "5".
    runtime.advance(100ms);
    EXPECT_TRUE(store.refreshBadge(notes)) << "two seconds on, a miss rebuilds";
    EXPECT_EQ(store.badge(notes), "5");
    EXPECT_EQ(rebuildAttempts(), 2);
}

TEST_F(DockBadgeStoreTest, InvalidationLetsTheNextMissRebuildAtOnce) {
    // This miss rebuilds an empty Dock (attempt 1) and starts the hold. Without the invalidation
    // below, the next miss would only clear the badge.
    store.refreshBadge(mail);
    dock.addItem("Mail");
    dock.setBadge("Mail", "2");
    store.invalidateDockCache();
    EXPECT_EQ(store.cachedDockElement("Mail"), nullptr);

    EXPECT_TRUE(store.refreshBadge(mail));
    EXPECT_EQ(store.badge(mail), "2");
    EXPECT_EQ(rebuildAttempts(), 2);
}

TEST_F(DockBadgeStoreTest, FailedRebuildRetriesAtOnce) {
    struct Case {
        std::string name;
        std::function<void()> breakDock;
        std::function<void()> repair;
    };
    // The third case quits the Dock process, so its repair builds a second simulated Dock here
    // instead of reusing `dock`.
    std::optional<sim::Dock> revived;
    const std::vector<Case> cases = {
        {"no list among the children", [&] { dock.setListShown(false); },
         [&] { dock.setListShown(true); }},
        {"the list's children cannot be read",
         [&] {
             world.accessibility().failAttribute(dock.list(), ax::kAXChildrenAttribute,
                                                 ax::kAXErrorCannotComplete);
         },
         [&] { world.accessibility().clearOverride(dock.list(), ax::kAXChildrenAttribute); }},
        {"no Dock process", [&] { world.quit(dock.pid()); },
         [&] {
             revived.emplace(world, world.accessibility());
             revived->addItem("Mail");
             revived->setBadge("Mail", "9");
         }},
    };
    dock.addItem("Mail");
    dock.setBadge("Mail", "9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new store, so no case begins with a cached element or inside an earlier
        // case's hold.
        DockBadgeStore fresh;
        fresh.setBadge(mail, "old");
        c.breakDock();
        EXPECT_TRUE(fresh.refreshBadge(mail)) << "no Dock item: the badge goes";
        EXPECT_EQ(fresh.badge(mail), std::nullopt);
        c.repair();
        // A failed rebuild does not start the two-second hold. This miss, at the same instant,
        // rebuilds again and reads "9".
        EXPECT_TRUE(fresh.refreshBadge(mail)) << "the next miss is not held back";
        EXPECT_EQ(fresh.badge(mail), "9");
    }
}

TEST_F(DockBadgeStoreTest, StatusLabelKinds) {
    struct Case {
        std::string name;
        StatusLabel label;
        std::optional<std::string> badge;
    };
    const std::vector<Case> cases = {
        {"text", StatusLabel::of("12"), "12"},
        {"empty text is a badge", StatusLabel::of(""), ""},
        {"absent", StatusLabel::absent(), std::nullopt},
        {"not text", StatusLabel::notText(), std::nullopt},
        {"cannot complete", StatusLabel::cannotComplete(), std::nullopt},
    };
    auto item = dock.addItem("Mail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "before" makes every case a change, the empty-label case included, since
        // "" differs from "before".
        store.setBadge(mail, "before");
        dock.setStatusLabel(item, c.label);
        // Only a text value becomes a badge. Absent, non-text and cannot-complete answers all
        // clear the stored one.
        EXPECT_TRUE(store.refreshBadge(mail));
        EXPECT_EQ(store.badge(mail), c.badge);
    }
}

TEST_F(DockBadgeStoreTest, SetBadgeReportsChanges) {
    struct Case {
        std::string name;
        std::optional<std::string> before;
        std::optional<std::string> written;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"none to text", std::nullopt, "3", true},
        {"same text", "3", "3", false},
        {"other text", "3", "4", true},
        {"text to none", "3", std::nullopt, true},
        {"none to none", std::nullopt, std::nullopt, false},
        {"none to empty", std::nullopt, "", true},
        {"empty to empty", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no entry. Any `before` that has a value is then written, the empty
        // string included.
        store.removeBadge(mail);
        if (c.before) store.setBadge(mail, c.before);
        // The comparison is on optional values, so absent and "" differ: none to empty is a
        // change, empty to empty is not.
        EXPECT_EQ(store.setBadge(mail, c.written), c.changed);
        EXPECT_EQ(store.badge(mail), c.written);
    }
}

TEST_F(DockBadgeStoreTest, ItemsOtherThanApplicationsAndUnreadableTitlesAreNotCached) {
    dock.addItem("Downloads", "AXFolderDockItem");
    // An item whose title cannot be read.
    dock.addItem(std::nullopt);
    dock.addItem("Mail");
    // Only application items with a readable title go into the cache, so the folder item and the
    // untitled one are skipped.
    store.rebuildDockCache();
    EXPECT_EQ(store.cachedDockElement("Downloads"), nullptr);
    EXPECT_NE(store.cachedDockElement("Mail"), nullptr);

    const pid_t other = world.launchApp({.name = "Mail Beta"});
    dock.setBadge("Mail", "1");
    // "Mail Beta" begins with the cached title "Mail" but is not equal to it, so no item is found.
    store.refreshBadge(other);
    EXPECT_EQ(store.badge(other), std::nullopt) << "a title must match the name in full";
}

TEST_F(DockBadgeStoreTest, ARemovedItemGivesNoBadge) {
    auto item = dock.addItem("Mail");
    dock.setBadge("Mail", "3");
    ASSERT_TRUE(store.refreshBadge(mail));
    dock.removeItem(item);
    // The store still holds the removed element. Its status-label read fails and counts as no
    // badge, so "3" is removed.
    EXPECT_TRUE(store.refreshBadge(mail)) << "the cached element fails its read";
    EXPECT_EQ(store.badge(mail), std::nullopt);
}

TEST_F(DockBadgeStoreTest, ProcessWithoutRunningApplicationKeepsItsEntry) {
    store.setBadge(4242, "7");
    // 4242 has no running application, so there is no name to look up. The stored "7" is kept,
    // through both refreshBadge and refreshBadges.
    EXPECT_FALSE(store.refreshBadge(4242));
    EXPECT_EQ(store.badge(4242), "7");
    EXPECT_EQ(store.refreshBadges({4242}), std::set<pid_t>{});
    EXPECT_EQ(store.badge(4242), "7");
}

TEST_F(DockBadgeStoreTest, RefreshBadgesReadsOncePerNameAndDropsNamesWithoutItems) {
    const pid_t mail2 = world.launchApp({.name = "Mail"});
    dock.addItem("Mail");
    dock.setBadge("Mail", "3");
    store.setBadge(notes, "1");

    // mail and mail2 share the name Mail. The label is read once and written only to mail2, the
    // later of them in the list, so mail stays absent (no change) and mail2 goes from none to "3".
    // Notes has no item, so its "1" is dropped.
    const auto changed = store.refreshBadges({mail, notes, mail2});
    EXPECT_EQ(changed, (std::set<pid_t>{notes, mail2}));
    EXPECT_EQ(store.badge(mail), std::nullopt) << "the earlier pid of a shared name is not read";
    EXPECT_EQ(store.badge(mail2), "3");
    EXPECT_EQ(store.badge(notes), std::nullopt);
    EXPECT_EQ(statusLabelReads(), 1);
    // mail2 already holds "3", so a second pass changes nothing.
    EXPECT_EQ(store.refreshBadges({mail2}), std::set<pid_t>{});
}

TEST_F(DockBadgeStoreTest, RefreshBadgesWithAnEmptyDockChangesNothing) {
    store.setBadge(mail, "3");
    // With no Dock items at all, the pass keeps mail's "3" instead of dropping it. Contrast the
    // previous test, where another name had an item.
    EXPECT_EQ(store.refreshBadges({mail}), std::set<pid_t>{});
    EXPECT_EQ(store.badge(mail), "3");
    EXPECT_EQ(rebuildAttempts(), 1);
}

}  // namespace
