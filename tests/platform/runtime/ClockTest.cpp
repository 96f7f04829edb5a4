/*
 * ManualClock holds a monotonic instant and a wall-clock date. advance and block move both,
 * setDate steps only the date, and advanceTo never goes backwards. installClock routes now,
 * ContinuousClock::now, blockFor and currentDate to the installed clock until nullptr restores the
 * real one.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/runtime/Clock.h"

namespace platform::runtime {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, BothClocksMoveTogetherAndSetDateStepsOnlyTheWallClock) {
    ManualClock clock;
    const Instant start = clock.now();
    const Date startDate = clock.date();
    clock.advance(90s);
    clock.block(10s);
    EXPECT_EQ(clock.now() - start, 100s);
    EXPECT_EQ(clock.date() - startDate, 100s);
    // Stepping the date back an hour leaves the monotonic reading at 100s; the next advance moves
    // the date on from its new value.
    clock.setDate(startDate - 1h);  // the wall clock steps backwards
    EXPECT_EQ(clock.now() - start, 100s);
    clock.advance(1s);
    EXPECT_EQ(clock.date(), startDate - 1h + 1s);
    // start is 101s behind now, so this call leaves the clock where it is.
    clock.advanceTo(start);  // never backwards
    EXPECT_EQ(clock.now() - start, 101s);
}

TEST(ManualClockDeathTest, NegativeStepAborts) {
    ManualClock clock;
    EXPECT_DEATH(clock.advance(-1s), "cannot move backwards");
}

TEST(InstalledClock, InstalledClockServesTheFreeFunctionsAndNullRestoresTheRealClock) {
    auto manual = std::make_shared<ManualClock>();
    installClock(manual);
    EXPECT_EQ(now(), ManualClock::defaultStart());
    EXPECT_EQ(ContinuousClock::now(), ManualClock::defaultStart());
    blockFor(5s);
    EXPECT_EQ(currentDate(), ManualClock::defaultStartDate() + 5s);
    installClock(nullptr);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const Instant machine(std::chrono::seconds(boot.tv_sec) +
                          std::chrono::nanoseconds(boot.tv_nsec));
    EXPECT_LT(std::chrono::abs(now() - machine), 1s) << "the real clock counts from boot";
}

}  // namespace
}  // namespace platform::runtime
