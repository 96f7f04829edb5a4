// A count of events that other threads report, and a wait, with a bound, for it to reach zero:
// real-thread tests wait on events, never on the machine's pace, and a lost event fails the wait
// instead of hanging the test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class Countdown {
  public:
    explicit Countdown(long count) : remaining_(count) {}
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    void countDown(long count = 1) {
        std::lock_guard lock(mutex_);
        remaining_ -= count;
        if (remaining_ <= 0) zero_.notify_all();
    }
    // Whether the count reached zero within `bound`.
    template <class Rep, class Period>
    bool waitFor(std::chrono::duration<Rep, Period> bound) {
        std::unique_lock lock(mutex_);
        return zero_.wait_for(lock, bound, [&] { return remaining_ <= 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable zero_;
    long remaining_;  // guarded by mutex_
};

}  // namespace testsupport
