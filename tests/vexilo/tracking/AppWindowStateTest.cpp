/*
 * Tests AppWindowState, a per-process view over a shared window repository and dock badge store.
 * Counts and flags come from the records stored for kPid, badge text and a parsed count come from
 * the badge store, and window and badge version counters drive observation. The observe helper
 * tracks one read under ObservationTracking, applies a change and reports how often the tracking
 * fired and under which animation. The tests check the derived window properties and their order,
 * signed badge parsing across the whole 64-bit range, that an equal write stays silent, and that
 * each property follows only its own counter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/observation/Animation.h"
#include "platform/observation/Observation.h"
#include "tests/vexilo/discovery/WindowRecords.h"
#include "vexilo/tracking/AppWindowState.h"

namespace {

namespace observation = platform::observation;
using namespace std::chrono_literals;
using testsupport::makeRecord;
using vexilo::AppWindowState;

constexpr pid_t kPid = 42;

class AppWindowStateTest : public ::testing::Test {
  protected:
    // Replaces every record of kPid in a single updateWindows call, so each table case starts from
    // exactly its own records.
    void store(std::vector<vexilo::CapturedWindow> records) {
        repository->updateWindows(kPid, [&](vexilo::WindowSet& set) {
            set.clear();
            for (auto& r : records) set.insert(std::move(r));
        });
    }
    static vexilo::CapturedWindow record(platform::cg::CGWindowID id, bool minimized,
                                         bool ownerHidden, int secondsAgo = 0) {
        // Interaction times count back from a fixed point 1000 hours in, so a larger secondsAgo
        // means an older interaction.
        auto r = makeRecord({.id = id,
                             .pid = kPid,
                             .lastInteraction = platform::runtime::Date(std::chrono::hours(1000)) -
                                                std::chrono::seconds(secondsAgo)});
        r.setIsMinimized(minimized);
        r.setIsOwnerHidden(ownerHidden);
        return r;
    }
    // How many times a tracking of `read` fired over `change`, and the animation it saw.
    struct Fired {
        int count = 0;
        std::optional<observation::Animation> animation;
    };
    template <class Read, class Change>
    Fired observe(Read read, Change change) {
        // Shared so the change closure can update it. The tracking is cancelled right after
        // change(), so only changes made there are counted.
        auto fired = std::make_shared<Fired>();
        auto tracking = observation::ObservationTracking::track(
            [&] { (void)read(); },
            [fired] {
                ++fired->count;
                fired->animation = observation::currentAnimation();
            });
        change();
        tracking.cancel();
        return *fired;
    }

    std::shared_ptr<vexilo::WindowRepository> repository =
        std::make_shared<vexilo::WindowRepository>();
    std::shared_ptr<vexilo::DockBadgeStore> badges = std::make_shared<vexilo::DockBadgeStore>();
    // Built on the same repository and badge store that the tests write to.
    AppWindowState state{kPid, repository, badges};
};

TEST_F(AppWindowStateTest, WindowPropertiesFollowTheStore) {
    struct Case {
        std::string name;
        std::vector<vexilo::CapturedWindow> records;
        std::size_t count, visible;
        bool allMinimized, allOwnerHidden;
    };
    // Visible means neither minimised nor owner-hidden. With no windows, both all-flags are false.
    const std::vector<Case> cases = {
        {"no windows", {}, 0, 0, false, false},
        {"one minimised, one owner-hidden",
         {record(1, true, false), record(2, false, true)},
         2,
         0,
         false,
         false},
        {"all minimised", {record(1, true, false), record(2, true, true)}, 2, 0, true, false},
        {"all owner-hidden", {record(1, false, true), record(2, true, true)}, 2, 0, false, true},
        {"one visible of three",
         {record(1, false, false), record(2, true, false), record(3, false, true)},
         3,
         1,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.records);
        EXPECT_EQ(state.windowCount(), c.count);
        EXPECT_EQ(state.windows().size(), c.count);
        EXPECT_EQ(state.hasWindows(), c.count > 0);
        EXPECT_EQ(state.visibleWindowCount(), c.visible);
        EXPECT_EQ(state.allMinimized(), c.allMinimized);
        EXPECT_EQ(state.allOwnerHidden(), c.allOwnerHidden);
    }
}

TEST_F(AppWindowStateTest, WindowsComeNewestInteractionFirst) {
    // Interactions 30, 10 and 20 s ago give the order newest first: 2, 3, 1.
    store({record(1, false, false, 30), record(2, false, false, 10), record(3, false, false, 20)});
    std::vector<platform::cg::CGWindowID> ids;
    for (const auto& w : state.windows()) ids.push_back(w.id());
    EXPECT_EQ(ids, (std::vector<platform::cg::CGWindowID>{2, 3, 1}));
}

TEST_F(AppWindowStateTest, BadgeCountParsesSignedDecimalsOnly) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::int64_t> count;
    };
    // Only an optional sign followed by digits, within int64, parses. "beyond 64 bits" is one past
    // the maximum and gives no count, while the badge text is kept exactly as set in every case.
    const std::vector<Case> cases = {
        {"plain", "3", 3},
        {"plus sign", "+3", 3},
        {"minus sign", "-2", -2},
        {"largest", "9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"smallest", "-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"trailing sign", "3+", std::nullopt},
        {"empty", "", std::nullopt},
        {"lone plus", "+", std::nullopt},
        {"two signs", "+-3", std::nullopt},
        {"beyond 64 bits", "9223372036854775808", std::nullopt},
        {"bullet", "\u2022", std::nullopt},
        {"spaces", " 3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        badges->setBadge(kPid, c.text);
        EXPECT_EQ(state.badgeCount(), c.count);
        EXPECT_TRUE(state.hasBadge());
        EXPECT_EQ(state.badgeText(), c.text);
    }
    // With the badge removed, both the text and the count are absent.
    badges->removeBadge(kPid);
    EXPECT_FALSE(state.hasBadge());
    EXPECT_EQ(state.badgeText(), std::nullopt);
    EXPECT_EQ(state.badgeCount(), std::nullopt);
}

TEST_F(AppWindowStateTest, AnEqualWriteIsSilentAndABumpAlwaysAnnounces) {
    // The version starts at 0, so writing 0 announces nothing while writing 5 does. The bump then
    // adds one, reaching 6, and is seen through windowCount.
    EXPECT_EQ(
        observe([&] { return state.windowVersion(); }, [&] { state.setWindowVersion(0); }).count,
        0);
    EXPECT_EQ(
        observe([&] { return state.windowVersion(); }, [&] { state.setWindowVersion(5); }).count,
        1);
    EXPECT_EQ(
        observe([&] { return state.windowCount(); }, [&] { state.bumpWindowVersion(); }).count, 1);
    EXPECT_EQ(state.windowVersion(), 6u);
    EXPECT_EQ(
        observe([&] { return state.badgeVersion(); }, [&] { state.setBadgeVersion(0); }).count, 0);
}

// The animation current at the change must equal the one set on the state, including none.
TEST_F(AppWindowStateTest, BumpRunsInsideTheStatesAnimation) {
    struct Case {
        std::string name;
        std::optional<observation::Animation> animation;
    };
    const std::vector<Case> cases = {
        {"the default animation", observation::Animation{}},
        {"a chosen animation", observation::Animation::linear(0.2)},
        {"no animation", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.setAnimation(c.animation);
        const auto before = state.windowVersion();
        const Fired fired =
            observe([&] { return state.hasWindows(); }, [&] { state.bumpWindowVersion(); });
        EXPECT_EQ(fired.count, 1);
        EXPECT_EQ(fired.animation, c.animation);
        EXPECT_EQ(state.windowVersion(), before + 1);
    }
}

// badgeCount ignores window bumps, hasBadge sees badge bumps, and windowCount ignores badge bumps.
TEST_F(AppWindowStateTest, BadgePropertiesObserveTheBadgeCounterOnly) {
    EXPECT_EQ(observe([&] { return state.badgeCount(); }, [&] { state.bumpWindowVersion(); }).count,
              0);
    EXPECT_EQ(observe([&] { return state.hasBadge(); }, [&] { state.bumpBadgeVersion(); }).count,
              1);
    EXPECT_EQ(observe([&] { return state.windowCount(); }, [&] { state.bumpBadgeVersion(); }).count,
              0);
}

}  // namespace
