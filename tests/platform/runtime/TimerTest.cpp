/*
 * Checks timers against the deterministic runtime's simulated clock. The fixture records the value
 * of elapsed() at each fire in a vector; each test advances the clock in one step and compares
 * that vector with the expected times. A one-shot timer fires once and is then invalid. A
 * repeating timer stays on its period's grid. A timer that is invalidated, destroyed or replaced
 * never fires and leaves no queued job behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/Timer.h"
#include "tests/support/RuntimeFixture.h"

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

class TimerTest : public testsupport::DeterministicRuntimeFixture {
  protected:
    std::function<void()> recordFire() {
        // elapsed() is read when the timer fires, not when the callback is made, so each entry is
        // the simulated time of that fire.
        return [this] { fires.push_back(elapsed()); };
    }

    std::vector<Duration> fires;
};

TEST_F(TimerTest, OneShotTimerFiresOnceAtItsDeadlineOnItsQueue) {
    bool onMain = false;
    Timer timer = Timer::after(mainQueue(), 1500ms, [&] {
        onMain = mainQueue().isCurrent();
        fires.push_back(elapsed());
    });
    EXPECT_TRUE(timer.isValid());
    runtime.advance(10s);
    EXPECT_EQ(fires, (std::vector<Duration>{1500ms}));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(timer.isValid()) << "a one-shot timer is spent once it fired";
}

TEST_F(TimerTest, RepeatingTimerKeepsItsGridAndCollapsesFiresMissedWhileBlocked) {
    SerialQueue busy("busy");
    Timer timer = Timer::every(mainQueue(), 1s, recordFire());
    // Worked: fires come at 1 s and 2 s; the busy job starts at 2.5 s and blocks for 3 s, so the
    // fires due at 3, 4 and 5 s collapse into one at 5.5 s, and the next fires come at 6 s and 7
    // s, on the original grid rather than at 6.5 s.
    busy.asyncAfter(2500ms, [] { blockFor(3s); });  // the process is stuck until 5.5 s
    runtime.advance(7s);
    EXPECT_EQ(fires, (std::vector<Duration>{1s, 2s, 5500ms, 6s, 7s}));
}

TEST_F(TimerTest, TimerInvalidatedFromItsOwnFireNeverFiresAgain) {
    std::optional<Timer> timer;
    timer = Timer::every(mainQueue(), 1s, [&] {
        fires.push_back(elapsed());
        if (fires.size() == 2) timer->invalidate();
    });
    runtime.advance(10s);
    EXPECT_EQ(fires, (std::vector<Duration>{1s, 2s}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(runtime.queuedJobs(), 0u);
}

TEST_F(TimerTest, InvalidatedOrDestroyedTimerNeverFires) {
    {
        Timer invalidated = Timer::after(mainQueue(), 1s, recordFire());
        invalidated.invalidate();
        std::optional<Timer> destroyed = Timer::every(mainQueue(), 1s, recordFire());
        destroyed.reset();
        Timer replaced = Timer::every(mainQueue(), 1s, recordFire());
        // Assigning an empty Timer over a live one must stop it, just as destroying it does.
        replaced = Timer();
        runtime.advance(5s);
    }
    EXPECT_TRUE(fires.empty());
    EXPECT_EQ(runtime.queuedJobs(), 0u);
}

}  // namespace
}  // namespace platform::runtime
