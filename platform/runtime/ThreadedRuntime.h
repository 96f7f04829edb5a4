// The real-thread runtime, on the real clock: a main-queue thread with its run loop, a thread
// pool for the shared concurrent executor, serial queues served by a second pool that grows
// while queues are busy (so a queue blocked in a slow call never holds up the others, nor the
// shared executor), and one timer thread on a CLOCK_BOOTTIME timerfd with absolute deadlines.
//
// The main queue has a thread of its own, so the creating thread (a program's main, a test
// body) stays free to wait for results with a bound. Shutdown — shutdown() or the destructor,
// called from a thread that is not the runtime's — lets running jobs end, drops queued jobs and
// timers (releasing the tasks that wait on them), joins every thread and uninstalls.
#pragma once

#include <memory>

#include "platform/runtime/Runtime.h"

namespace platform::runtime {

class ThreadedRuntime final : public Runtime {
  public:
    struct Options {
        unsigned workers = 0;     // threads of the shared executor; 0: one per core, at least 2
        unsigned maxSerial = 64;  // most serial queues running at the same time
    };

    // Creates and installs the runtime with the real clock.
    ThreadedRuntime();
    explicit ThreadedRuntime(Options options);
    ~ThreadedRuntime() override;

    void shutdown();

    bool isMainThread() const override;
    std::shared_ptr<detail::Lane> mainLane() override;
    std::shared_ptr<detail::Lane> globalLane() override;
    std::shared_ptr<detail::Lane> makeSerialLane(const std::string& label, QoS qos) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::runtime
