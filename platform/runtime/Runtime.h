// The process's installed runtime: the scheduler behind every executor, with its clock. A test
// fixture or a program's main creates one (DeterministicRuntime or ThreadedRuntime); creating it
// installs it for the process, destroying it uninstalls it. System code never names a runtime:
// it uses queues, tasks and timers, which attach to whichever runtime is installed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Job.h"

namespace platform::runtime {

class Runtime {
  public:
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    virtual ~Runtime();

    // Changes with every runtime the process installs, so that a queue created under an earlier
    // runtime (a process-wide queue made once) attaches afresh to the current one.
    std::uint64_t generation() const { return generation_; }
    // True while the runtime drops its pending jobs at its end; posts are then dropped too.
    bool isShuttingDown() const { return shuttingDown_.load(); }

    // The main queue's thread: the run loop. In the deterministic runtime this is also the
    // driving thread (the test body) while it runs no job of another lane.
    virtual bool isMainThread() const = 0;

    // Lanes behind the executors (used by Executor).
    virtual std::shared_ptr<detail::Lane> mainLane() = 0;
    virtual std::shared_ptr<detail::Lane> globalLane() = 0;
    virtual std::shared_ptr<detail::Lane> makeSerialLane(const std::string& label, QoS qos) = 0;

  protected:
    Runtime();
    // Installs this runtime and its clock; a second runtime at the same time aborts.
    void install(std::shared_ptr<Clock> clock);
    void uninstall();
    void beginShutdown() { shuttingDown_.store(true); }

  private:
    std::uint64_t generation_;
    std::atomic<bool> shuttingDown_{false};
};

// The installed runtime, or null.
Runtime* installedRuntime();
// The installed runtime; aborts with a message when there is none.
Runtime& requireRuntime();
// Whether the caller runs on the main queue's thread (false with no runtime installed).
bool isMainThread();

}  // namespace platform::runtime
