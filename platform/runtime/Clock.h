// The process's clocks: the continuous clock (keeps counting while the machine sleeps) for
// intervals and deadlines, and the wall clock for dates. Both read the clock that the host
// installed, so that tests and the simulated desktop run in virtual time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace platform::runtime {

using Duration = std::chrono::nanoseconds;

// The continuous clock: CLOCK_BOOTTIME on the real machine, a ManualClock under test.
struct ContinuousClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = Duration;
    using time_point = std::chrono::time_point<ContinuousClock, Duration>;
    static constexpr bool is_steady = true;
    static time_point now();
};
using Instant = ContinuousClock::time_point;

// A date: a point on the wall clock, as stored and shown (creation times, time stamps).
using Date = std::chrono::time_point<std::chrono::system_clock, Duration>;

// The source of both clocks. RealClock reads the machine; ManualClock is moved by a test.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    virtual Date date() const = 0;
    // A blocking platform call that takes `cost` (a hung application answering only after its
    // messaging time-out): the real clock blocks the thread, a manual clock jumps forward.
    virtual void block(Duration cost) = 0;
};

// The machine's clocks: CLOCK_BOOTTIME for instants, the system clock for dates; block()
// sleeps the calling thread on CLOCK_BOOTTIME.
class RealClock final : public Clock {
  public:
    Instant now() const override;
    Date date() const override;
    void block(Duration cost) override;
    static RealClock& shared();
};

// Virtual time. Both clocks move together, only when told to; block() jumps forward by the
// cost, as a thread blocked in a slow call would see it. Every member may be called from any
// thread; the deterministic scheduler moves it from its own thread.
class ManualClock final : public Clock {
  public:
    // One hour after boot, on 2024-01-01 00:00:00 UTC: far enough from zero that a stale
    // "zero" instant or date is never mistaken for a recent one.
    static constexpr Instant defaultStart() { return Instant(std::chrono::hours(1)); }
    static constexpr Date defaultStartDate() { return Date(std::chrono::seconds(1704067200)); }

    explicit ManualClock(Instant start = defaultStart(), Date startDate = defaultStartDate());

    Instant now() const override;
    Date date() const override;
    void block(Duration cost) override { advance(cost); }

    // Moves both clocks forward; a negative step is a programming error and aborts.
    void advance(Duration step);
    // Moves both clocks to `instant`; does nothing when it is not later than now.
    void advanceTo(Instant instant);
    // Steps the wall clock alone (a user or time server setting the date), backwards too.
    void setDate(Date date);

  private:
    std::atomic<std::int64_t> nowNanos_;
    std::atomic<std::int64_t> dateOffsetNanos_;  // date = epoch + nowNanos_ + offset
};

// The clock of the process; the real clock when no host installed one. Reading it is safe from
// any thread; installing happens while no other thread uses the clock (before the runtime's
// threads start and after they end), and the caller keeps no reference across an install.
Clock& currentClock();
void installClock(std::shared_ptr<Clock> clock);  // nullptr restores the real clock

inline Instant now() { return currentClock().now(); }
inline Date currentDate() { return currentClock().date(); }
inline void blockFor(Duration cost) { currentClock().block(cost); }

}  // namespace platform::runtime
