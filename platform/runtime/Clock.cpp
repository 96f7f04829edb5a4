/*
 * RealClock reads CLOCK_BOOTTIME and the system clock, and ManualClock keeps virtual time in two
 * atomics. currentClock returns the installed clock or, when none is installed, the shared
 * RealClock. installClock publishes the new raw pointer and then swaps ownership under a mutex.
 */
#include "platform/runtime/Clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

namespace platform::runtime {

namespace {

std::int64_t bootTimeNanos() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // For example, tv_sec 3 and tv_nsec 250 give 3'000'000'250 ns.
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The installed clock: a raw pointer for lock-free reads, and its owner kept alongside.
std::atomic<Clock*> installedClock{nullptr};
std::mutex installMutex;
std::shared_ptr<Clock> installedOwner;  // guarded by installMutex

}  // namespace

ContinuousClock::time_point ContinuousClock::now() { return currentClock().now(); }

Instant RealClock::now() const { return Instant(Duration(bootTimeNanos())); }

Date RealClock::date() const {
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

void RealClock::block(Duration cost) {
    if (cost <= Duration::zero()) return;
    // Sleeping to an absolute deadline lets the loop retry after EINTR without adding the time
    // already slept again.
    const std::int64_t until = bootTimeNanos() + cost.count();
    timespec ts{};
    ts.tv_sec = until / 1'000'000'000;
    ts.tv_nsec = until % 1'000'000'000;
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

RealClock& RealClock::shared() {
    // Never destroyed: threads may read the clock while the process exits.
    static RealClock* clock = new RealClock();
    return *clock;
}

// The date is stored as an offset from the instant, so advance moves both clocks together. With
// the defaults, the instant is 3600 s and the offset is 1704067200 − 3600 = 1704063600 s, both in
// nanoseconds.
ManualClock::ManualClock(Instant start, Date startDate)
    : nowNanos_(start.time_since_epoch().count()),
      dateOffsetNanos_(startDate.time_since_epoch().count() - start.time_since_epoch().count()) {}

Instant ManualClock::now() const { return Instant(Duration(nowNanos_.load())); }

Date ManualClock::date() const {
    return Date(Duration(nowNanos_.load() + dateOffsetNanos_.load()));
}

void ManualClock::advance(Duration step) {
    if (step < Duration::zero()) {
        std::fputs("platform::runtime: ManualClock cannot move backwards\n", stderr);
        std::abort();
    }
    nowNanos_.fetch_add(step.count());
}

void ManualClock::advanceTo(Instant instant) {
    const std::int64_t target = instant.time_since_epoch().count();
    std::int64_t current = nowNanos_.load();
    // A failed weak compare-exchange reloads current, whether the failure is spurious or another
    // thread moved the clock. The loop ends once the clock is at or past the target, so the clock
    // never moves back.
    while (current < target && !nowNanos_.compare_exchange_weak(current, target)) {
    }
}

void ManualClock::setDate(Date date) {
    dateOffsetNanos_.store(date.time_since_epoch().count() - nowNanos_.load());
}

Clock& currentClock() {
    Clock* clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : RealClock::shared();
}

void installClock(std::shared_ptr<Clock> clock) {
    // Declared before the lock, so the replaced clock is destroyed only after the mutex is
    // released.
    std::shared_ptr<Clock> previous;
    std::lock_guard lock(installMutex);
    installedClock.store(clock.get(), std::memory_order_release);
    previous = std::exchange(installedOwner, std::move(clock));
}

}  // namespace platform::runtime
