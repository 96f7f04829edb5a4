// The main queue's "about to wait" moment: each time the main thread runs out of work (a busy
// stretch of main-queue jobs ends with nothing more due), the runtime calls the hook installed
// here, on the main thread. The main run loop (platform/cf/RunLoop.h) installs it to run its
// before-waiting observers. The hook runs once per busy-to-idle change: it does not run while
// the main thread stays idle, so a deterministic runUntilIdle() still ends, and a hook that
// posts no main-queue job is not called again until another job ran.
#pragma once

#include <functional>

namespace platform::runtime {

// Installs the process's idle hook (an empty function removes it). Any thread; the hook is
// called without any runtime lock held, on the main thread, after the job that emptied it.
void setMainQueueIdleHook(std::function<void()> hook);

namespace detail {
// For the runtimes: the main queue has just run out of work.
void mainQueueWentIdle();
}  // namespace detail

}  // namespace platform::runtime
