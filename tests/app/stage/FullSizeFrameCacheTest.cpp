/*
 * Tests FullSizeFrameCache, which keeps downscaled copies of frames under a (pid, window id) key,
 * each with its logical size and a cost. A new copy evicts the least recently used entries until
 * the total fits the cost limit. An entry expires 600 s after its store, and the clock is injected
 * so that tests move it. snapshot() lists entries from least to most recently used, with their
 * total cost. The cases cover refusals, downscaling, eviction, promotion, expiry, size matching,
 * window-disappeared events, random operation sequences and blank-image detection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

#include "app/stage/FullSizeFrameCache.h"
#include "platform/cg/CGBitmapContext.h"
#include "platform/runtime/Subject.h"
#include "tests/app/stage/FrameImages.h"

namespace {

namespace cf = platform::cf;
namespace cg = platform::cg;
using namespace std::chrono_literals;
using platform::runtime::Duration;
using platform::runtime::Instant;
using testsupport::framedImage;
using vistrel::FullSizeFrameCache;
using Key = FullSizeFrameCache::Key;

// A NaN logical size must be refused just as a zero or negative one is.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Denies every bitmap context, so any work the cache draws through one has to report failure.
class RefusingGraphics final : public cg::GraphicsBackend {
  public:
    bool allowsBitmapContext(std::size_t, std::size_t) override { return false; }
};

// A cache on a clock the test moves.
class FullSizeFrameCacheTest : public ::testing::Test {
  protected:
    void advance(Duration d) { now += d; }
    // Lists keys in snapshot order, least recently used first, which is the order the promotion
    // tests check.
    std::vector<Key> order() const {
        std::vector<Key> keys;
        for (const auto& [key, entry] : cache.snapshot().entries) keys.push_back(key);
        return keys;
    }
    // Invariants: every key once, the total the sum of the costs and within the limit.
    void expectConsistent() const {
        const auto s = cache.snapshot();
        std::set<std::pair<std::int32_t, std::uint32_t>> seen;
        std::int64_t sum = 0;
        for (const auto& [key, entry] : s.entries) {
            EXPECT_TRUE(seen.insert({key.pid, key.windowID}).second);
            // Cost is bytes per row times height of the stored copy, so any row padding counts
            // toward the limit.
            EXPECT_EQ(entry.cost, static_cast<std::int64_t>(entry.image->bytesPerRow() *
                                                            entry.image->height()));
            sum += entry.cost;
        }
        EXPECT_EQ(s.totalCost, sum);
        EXPECT_LE(s.totalCost, FullSizeFrameCache::costLimit);
    }

    // Starting one hour in lets a test move the clock back by a full hour.
    Instant now = Instant(std::chrono::hours(1));
    // With no event publisher the cache subscribes to nothing; the lambda is its only clock, so
    // advance() controls all expiry.
    FullSizeFrameCache cache{std::nullopt, [this] { return now; }};
    // At 800 wide this frame is over the 600-pixel cap, so the cache stores a smaller copy.
    const cf::ImageRef frame = framedImage(800, 500);
    const cg::CGSize size{800, 500};
};

// 512 pixels wide keeps rows at 2048 bytes, so cost = 2048 x height.
cf::ImageRef costing(std::int64_t bytes) {
    // A width of 512 is under the 600-pixel cap, so the copy is not scaled and its cost stays as
    // computed. Bytes should be a multiple of 2048, since the division truncates.
    return framedImage(512, static_cast<std::size_t>(bytes / 2048));
}

// A refused store under an existing key must leave the earlier entry and the total untouched, not
// remove them.
TEST_F(FullSizeFrameCacheTest, RefusesWhatItCannotKeepAndChangesNothing) {
    ASSERT_TRUE(cache.storeFrame(frame, {1, 7}, size));
    const auto before = cache.snapshot();
    struct Case {
        std::string name;
        cf::ImageRef image;
        cg::CGSize logical;
    };
    const std::vector<Case> cases = {
        {"zero width", frame, {0, 500}},
        {"negative height", frame, {800, -1}},
        {"NaN width", frame, {kNaN, 500}},
        {"NaN height", frame, {800, kNaN}},
        {"blank image", cf::Image::filled(800, 500, {90, 90, 90, 255}), size},
        {"no image (0 x N)", cf::Image::create(0, 10, 0, {}), size},
        {"copy over the cost limit", costing(FullSizeFrameCache::costLimit + 2048), size},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cache.storeFrame(c.image, {1, 7}, c.logical));
        const auto after = cache.snapshot();
        ASSERT_EQ(after.entries.size(), 1u);
        EXPECT_EQ(after.entries[0].second.image, before.entries[0].second.image);
        EXPECT_EQ(after.totalCost, before.totalCost);
    }
}

// With the refusing backend, blank detection answers "not blank", downscaling returns null and the
// store fails. The default backend is restored before the final check.
TEST_F(FullSizeFrameCacheTest, RefusesWhenNoBitmapContextCanBeMade) {
    cg::installGraphicsBackend(std::make_shared<RefusingGraphics>());
    EXPECT_FALSE(vistrel::isBlankImage(cf::Image::filled(10, 10, {1, 1, 1, 255})));
    EXPECT_EQ(vistrel::downscaledImage(frame, 600), nullptr);
    EXPECT_FALSE(cache.storeFrame(frame, {1, 7}, size));
    cg::installGraphicsBackend(nullptr);
    EXPECT_TRUE(cache.snapshot().entries.empty());
}

// A wider image is scaled to 600 keeping its aspect ratio. For 1200 x 801 the scale is 0.5, so
// 400.5 rows round to 401. For 100000 x 1 the height would round to 0 and is kept at 1.
TEST_F(FullSizeFrameCacheTest, StoresCopiesAtMost600PixelsWide) {
    struct Case {
        std::string name;
        std::size_t width, height, storedWidth, storedHeight;
    };
    const std::vector<Case> cases = {
        {"small stays", 300, 200, 300, 200},
        {"half rounds away from zero", 1200, 801, 600, 401},
        {"a thin strip keeps one row", 100000, 1, 600, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same key, so each store replaces the copy from the case before.
        ASSERT_TRUE(cache.storeFrame(framedImage(c.width, c.height), {1, 9}, size));
        const auto entry = cache.lookupFrame({1, 9}, size);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->image->width(), c.storedWidth);
        EXPECT_EQ(entry->image->height(), c.storedHeight);
        EXPECT_EQ(entry->image->format(), cf::PixelFormat::argb);
        EXPECT_EQ(entry->image->bytesPerRow() % cg::kCGBitmapRowAlignment, 0u);
    }
}

// A copy costing exactly the limit is accepted, and the two earlier frames are evicted to make
// room.
TEST_F(FullSizeFrameCacheTest, ACopyCostingExactlyTheLimitEvictsEveryOtherEntry) {
    ASSERT_TRUE(cache.storeFrame(frame, {1, 1}, size));
    ASSERT_TRUE(cache.storeFrame(frame, {2, 2}, size));
    ASSERT_TRUE(cache.storeFrame(costing(FullSizeFrameCache::costLimit), {3, 3}, size));
    const auto s = cache.snapshot();
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].first, (Key{3, 3}));
    EXPECT_EQ(s.totalCost, FullSizeFrameCache::costLimit);
}

TEST_F(FullSizeFrameCacheTest, AHitPromotesWithoutRenewingItsAge) {
    // Three copies of 5000 x 2048 bytes fit and a fourth does not. The lookup at 599 s makes {1,1}
    // most recent, so storing {1,4} evicts {1,2}. The entry's age still counts from its store, so
    // {1,1} expires at 600 s.
    const std::int64_t third = 5000 * 2048;
    for (std::uint32_t id : {1u, 2u, 3u})
        ASSERT_TRUE(cache.storeFrame(costing(third), {1, id}, size));
    advance(599s);
    ASSERT_TRUE(cache.lookupFrame({1, 1}, size));
    ASSERT_TRUE(cache.storeFrame(costing(third), {1, 4}, size));  // one entry has to go
    EXPECT_EQ(order(), (std::vector<Key>{{1, 3}, {1, 1}, {1, 4}}));
    advance(1s);
    EXPECT_FALSE(cache.lookupFrame({1, 1}, size));  // 600 s after its store
    expectConsistent();
}

// Storing again under {1,1} at 500 s moves it to the end and restarts its age. At 700 s, {1,1} is
// 200 s old and hits, while {1,2} is 700 s old and misses.
TEST_F(FullSizeFrameCacheTest, AStoreUnderAKeyReplacesItAndRestartsItsAge) {
    ASSERT_TRUE(cache.storeFrame(frame, {1, 1}, size));
    ASSERT_TRUE(cache.storeFrame(frame, {1, 2}, size));
    advance(500s);
    const auto replacement = framedImage(400, 250);
    ASSERT_TRUE(cache.storeFrame(replacement, {1, 1}, {400, 250}));
    EXPECT_EQ(order(), (std::vector<Key>{{1, 2}, {1, 1}}));
    advance(200s);
    const auto entry = cache.lookupFrame({1, 1}, {400, 250});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->image->width(), 400u);
    EXPECT_FALSE(cache.lookupFrame({1, 2}, size));  // the first store's age ran out
    expectConsistent();
}

// An entry is fresh at 599.999 s and expired at exactly 600 s. freshLogicalSize only reports an
// expired entry, while lookupFrame removes it.
TEST_F(FullSizeFrameCacheTest, ReadsApplyTheTimeToLive) {
    ASSERT_TRUE(cache.storeFrame(frame, {1, 1}, size));
    ASSERT_TRUE(cache.storeFrame(frame, {1, 2}, size));
    advance(599999ms);
    EXPECT_TRUE(cache.lookupFrame({1, 1}, size));
    advance(1ms);
    EXPECT_FALSE(cache.freshLogicalSize({1, 2}));
    EXPECT_EQ(cache.snapshot().entries.size(), 2u);  // a fresh-size read removes nothing
    EXPECT_FALSE(cache.lookupFrame({1, 2}, size));
    EXPECT_EQ(order(), (std::vector<Key>{{1, 1}}));
}

// A negative age, from a clock moved back, is treated as fresh. freshLogicalSize returns the
// stored logical width, 800, not the copy's pixel width.
TEST_F(FullSizeFrameCacheTest, AClockThatWentBackCountsAsFresh) {
    ASSERT_TRUE(cache.storeFrame(frame, {1, 1}, size));
    now -= 1h;
    EXPECT_EQ(cache.freshLogicalSize({1, 1})->width, 800);
    EXPECT_TRUE(cache.lookupFrame({1, 1}, size));
}

// Each dimension may differ by up to 2 points inclusive, so 802 hits and 802.001 misses. A miss
// removes the entry, which is why each case stores it again.
TEST_F(FullSizeFrameCacheTest, LookupsMatchTheLogicalSizeWithinTwoPoints) {
    struct Case {
        std::string name;
        cg::CGSize asked;
        bool hits;
    };
    const std::vector<Case> cases = {
        {"exact", {800, 500}, true},
        {"two points off on both sides", {802, 498}, true},
        {"just over two points wide", {802.001, 500}, false},
        {"just over two points high", {800, 497.999}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(cache.storeFrame(frame, {1, 1}, size));
        EXPECT_EQ(cache.lookupFrame({1, 1}, c.asked).has_value(), c.hits);
        EXPECT_EQ(cache.snapshot().entries.size(), c.hits ? 1u : 0u);  // a miss removes it
    }
}

// Constructing the cache with a publisher subscribes it. WindowDisappeared for window 7 removes
// that window under every pid, and the other event kinds change nothing.
TEST_F(FullSizeFrameCacheTest, AWindowThatDisappearedLeavesUnderEveryProcess) {
    platform::runtime::Subject<vexilo::WindowEvent> events;
    FullSizeFrameCache subscribed(events.publisher(), [this] { return now; });
    EXPECT_EQ(events.subscriberCount(), 1u);
    for (Key key : {Key{1, 7}, Key{2, 7}, Key{1, 8}})
        ASSERT_TRUE(subscribed.storeFrame(frame, key, size));
    events.send(vexilo::PreviewCaptured{7, frame});
    events.send(vexilo::NotificationBannerChanged{});
    EXPECT_EQ(subscribed.snapshot().entries.size(), 3u);
    events.send(vexilo::WindowDisappeared{7});
    const auto s = subscribed.snapshot();
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].first, (Key{1, 8}));
}

TEST_F(FullSizeFrameCacheTest, RandomOperationsKeepTheTableConsistent) {
    // A fixed seed makes the 150 steps repeatable. Three pids and six window ids give frequent
    // collisions between keys.
    std::mt19937 random(20261216);
    std::vector<cf::ImageRef> images;
    // Costs from 300 to 9000 rows of 2048 bytes, so large copies force evictions by cost.
    for (std::size_t rows : {300u, 2000u, 5000u, 9000u}) images.push_back(framedImage(512, rows));
    std::map<std::pair<int, int>, bool> present;
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const Key key{static_cast<std::int32_t>(random() % 3),
                      static_cast<std::uint32_t>(random() % 6)};
        switch (random() % 5) {
            case 0:
            case 1:
                cache.storeFrame(images[random() % images.size()], key, size);
                break;
            case 2:
                // About one lookup in four asks for 10 x 10, which misses and so removes the
                // entry.
                cache.lookupFrame(key, random() % 4 ? size : cg::CGSize{10, 10});
                break;
            case 3:
                cache.evictWindow(key.windowID);
                for (const auto& [stored, entry] : cache.snapshot().entries) {
                    EXPECT_NE(stored.windowID, key.windowID);
                }
                break;
            case 4:
                // Advances up to 199 s per step, so entries expire part way through the sequence.
                advance(std::chrono::seconds(random() % 200));
                cache.freshLogicalSize(key);
                break;
        }
        expectConsistent();
        // Stops at the first failure rather than repeating it over the remaining steps.
        if (::testing::Test::HasFailure()) return;
    }
}

// The cases pin the tolerance. Samples that differ by at most 2 still count as one colour, while a
// white block an eighth of each side makes a frame not blank, even in a 2880 x 1800 frame.
TEST(BlankImage, IsOneFlatColourDrawnIntoEightByEightGrey) {
    std::vector<std::uint8_t> ramp(64 * 64 * 4);
    for (std::size_t i = 0; i < ramp.size(); i += 4) {
        const auto v = static_cast<std::uint8_t>(100 + (i / 4) % 3);  // 100..102
        ramp[i] = ramp[i + 1] = ramp[i + 2] = v;
        ramp[i + 3] = 255;
    }
    struct Case {
        std::string name;
        cf::ImageRef image;
        bool blank;
    };
    const std::vector<Case> cases = {
        {"one colour", cf::Image::filled(300, 200, {10, 200, 30, 255}), true},
        {"samples within 2", cf::Image::create(64, 64, 256, ramp), true},
        {"a block one eighth of the sides", framedImage(640, 400), false},
        {"a small bright block in a large frame", framedImage(2880, 1800), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vistrel::isBlankImage(c.image), c.blank);
    }
}

}  // namespace
