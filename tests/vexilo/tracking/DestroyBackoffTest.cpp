/*
 * Checks the interval and the burst count that nextDestroyInterval gives for events at chosen
 * offsets. The burst lives in an optional state that is passed back on every call. Intervals start
 * at 50 ms, double with each event up to 800 ms, and start again only after a pause of more than
 * 1.5 seconds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "vexilo/tracking/DestroyBackoff.h"

using namespace std::chrono_literals;
using platform::runtime::Duration;
using platform::runtime::Instant;

namespace {

struct Step {
    Duration interval;
    std::int64_t count;
};

// The steps of events at the given offsets from the first.
std::vector<Step> run(const std::vector<Duration>& offsets) {
    std::optional<vexilo::DestroyBurstState> state;
    // Every offset is added to one fixed instant, so only the gaps between events matter.
    const Instant start(1h);
    std::vector<Step> steps;
    for (Duration offset : offsets) {
        // state starts empty and each call updates it, so every step depends on the events before
        // it.
        const auto step = vexilo::nextDestroyInterval(state, start + offset);
        steps.push_back({step.interval, step.eventCount});
    }
    return steps;
}

TEST(DestroyBackoff, IntervalsDoubleWithinABurstAndAPauseOfMoreThanOneAndAHalfSecondsStartsAnew) {
    struct Case {
        const char* name;
        std::vector<Duration> offsets;
        std::vector<Step> expected;
    };
    // The exact 1.5-second gap continues the burst, so only a longer pause resets it.
    const std::vector<Case> cases = {
        {"first event", {0ms}, {{50ms, 1}}},
        {"events half a second apart",
         {0ms, 500ms, 1000ms, 1500ms, 2000ms, 2500ms},
         {{50ms, 1}, {100ms, 2}, {200ms, 3}, {400ms, 4}, {800ms, 5}, {800ms, 6}}},
        {"a gap of 1.6 seconds resets", {0ms, 500ms, 2100ms}, {{50ms, 1}, {100ms, 2}, {50ms, 1}}},
        {"a gap of exactly 1.5 seconds continues",
         {0ms, 500ms, 2000ms},
         {{50ms, 1}, {100ms, 2}, {200ms, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto steps = run(c.offsets);
        ASSERT_EQ(steps.size(), c.expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].interval, c.expected[i].interval) << "event " << i;
            EXPECT_EQ(steps[i].count, c.expected[i].count) << "event " << i;
        }
    }
}

}  // namespace
