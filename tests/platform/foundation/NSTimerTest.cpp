/*
 * Tests one-shot timers on the deterministic runtime, whose advance moves virtual time forward and
 * runs whatever comes due. The fixture's count block tallies firings and checks, at each firing,
 * that it runs on the main thread with the timer already spent. The cases cover the exact firing
 * instant, repeated invalidation, stopping a timer by dropping the last shared pointer, and
 * intervals that are zero, negative, not finite or too long, some of which never fire.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/foundation/NSTimer.h"
#include "platform/runtime/DeterministicRuntime.h"

namespace {

using namespace std::chrono_literals;
using platform::foundation::NSTimer;
using platform::runtime::Duration;

class NSTimerTest : public ::testing::Test {
  protected:
    platform::runtime::DeterministicRuntime runtime;
    int fired = 0;
    // The block checks isValid from inside, so the timer is marked spent before its block is
    // called.
    std::function<void(NSTimer&)> count = [this](NSTimer& timer) {
        ++fired;
        EXPECT_TRUE(runtime.isMainThread());
        EXPECT_FALSE(timer.isValid()) << "a one-shot timer is spent when its block runs";
    };
};

TEST_F(NSTimerTest, FiresOnceWhenItsIntervalHasPassedAndNotBefore) {
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.25, count);
    // One nanosecond short of 0.25 s leaves the timer pending; the next nanosecond reaches the
    // deadline exactly and fires it.
    runtime.advance(250ms - 1ns);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    runtime.advance(1ns);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    // Ten more seconds bring no second firing, since the timer does not repeat.
    runtime.advance(10s);
    EXPECT_EQ(fired, 1);
}

TEST_F(NSTimerTest, InvalidateIsIdempotentBeforeAndAfterFiring) {
    auto early = NSTimer::scheduledTimerWithTimeInterval(0.1, count);
    // Invalidating before the deadline cancels the timer, and the second call changes nothing.
    early->invalidate();
    early->invalidate();
    auto spent = NSTimer::scheduledTimerWithTimeInterval(0.1, count);
    runtime.advance(1s);
    // Only spent fires within the second; early stays cancelled, hence a count of 1.
    EXPECT_EQ(fired, 1);
    spent->invalidate();
    spent->invalidate();
    EXPECT_FALSE(early->isValid());
    EXPECT_FALSE(spent->isValid());
}

TEST_F(NSTimerTest, DroppingTheLastReferenceStopsTheTimer) {
    // The returned pointer is the only one kept and is dropped at once; no firing follows, so
    // holding that pointer is what keeps the timer scheduled.
    NSTimer::scheduledTimerWithTimeInterval(0.1, count).reset();
    runtime.advance(1s);
    EXPECT_EQ(fired, 0);
}

TEST_F(NSTimerTest, IntervalsOutsideTheScheduleableRange) {
    struct Case {
        const char* name;
        double seconds;
        std::optional<Duration> firesAfter;  // nothing: never fires
    };
    // Zero and negative intervals are raised to 100 µs; NaN, infinity and 1e300 make a timer that
    // never fires yet stays valid; kMaximumInterval fires after exactly 1,000,000,000 s.
    const Case cases[] = {
        {"zero", 0.0, 100us},
        {"negative", -5.0, 100us},
        {"NaN", std::nan(""), std::nullopt},
        {"infinite", HUGE_VAL, std::nullopt},
        {"too long for a timer", 1e300, std::nullopt},
        {"the longest", NSTimer::kMaximumInterval, std::chrono::seconds(1'000'000'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is reset because every case shares the fixture's tally.
        fired = 0;
        auto timer = NSTimer::scheduledTimerWithTimeInterval(c.seconds, count);
        EXPECT_EQ(timer->neverFires(), !c.firesAfter);
        if (c.firesAfter) {
            runtime.advance(*c.firesAfter - 1ns);
            EXPECT_EQ(fired, 0);
            runtime.advance(1ns);
            EXPECT_EQ(fired, 1);
        } else {
            // One second past the longest interval that can fire, so any timer able to fire would
            // have by now.
            runtime.advance(std::chrono::seconds(1'000'000'001));  // past the longest
            EXPECT_EQ(fired, 0);
            EXPECT_TRUE(timer->isValid());
        }
    }
}

}  // namespace
