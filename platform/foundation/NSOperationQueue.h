// An operation queue: where a notification centre runs an observer's block. The main queue's
// operations run on the main thread in every run-loop mode (they are main-queue jobs, not
// run-loop sources).
#pragma once

#include "platform/runtime/Executor.h"
#include "platform/runtime/Job.h"

namespace platform::foundation {

class NSOperationQueue {
  public:
    // A queue whose operations run on `executor`.
    explicit NSOperationQueue(runtime::Executor executor) : executor_(std::move(executor)) {}

    // The queue of the main thread.
    static NSOperationQueue mainQueue() { return NSOperationQueue(runtime::mainQueue()); }

    // Runs `block` soon on the queue, after the operations already added. Any thread.
    void addOperationWithBlock(runtime::Job block) const { executor_.async(std::move(block)); }

    const runtime::Executor& underlyingQueue() const { return executor_; }
    bool operator==(const NSOperationQueue& other) const { return executor_ == other.executor_; }

  private:
    runtime::Executor executor_;
};

}  // namespace platform::foundation
