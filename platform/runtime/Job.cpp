/*
 * Implements the fatal abort, cancellable work items and the per-thread record of which lane runs
 * a job. A lane wraps its job with wrap(), then registers an unlink with setUnlink(); cancel()
 * sets the flag that makes the wrapper skip the job and runs the unlink.
 */
#include "platform/runtime/Job.h"

#include <cstdio>
#include <cstdlib>

namespace platform::runtime {

namespace {
thread_local detail::Lane* currentLane = nullptr;
}

void detail::fatal(std::string_view message) {
    std::fprintf(stderr, "platform::runtime: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
    std::abort();
}

void WorkItem::cancel() const {
    // The exchange lets only the first cancel go on; later ones return at once.
    if (!state_ || state_->cancelled.exchange(true)) return;
    std::function<void()> unlink;
    {
        std::lock_guard lock(state_->mutex);
        unlink = std::move(state_->unlink);
    }
    // Outside the lock: dropping the job may release tasks that cancel other items.
    if (unlink) unlink();
}

bool WorkItem::isCancelled() const { return state_ && state_->cancelled.load(); }

std::pair<WorkItem, Job> WorkItem::wrap(Job job) {
    auto state = std::make_shared<detail::WorkItemState>();
    Job wrapped = [state, job = std::move(job)]() mutable {
        if (!state->cancelled.load()) job();
    };
    return {WorkItem(std::move(state)), std::move(wrapped)};
}

void WorkItem::setUnlink(std::function<void()> unlink) const {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled.load()) {
            state_->unlink = std::move(unlink);
            return;
        }
    }
    // The cancel came first and found no unlink, so the unlink runs here, outside the lock.
    unlink();
}

detail::Lane* detail::Lane::current() { return currentLane; }

detail::Lane::Scope::Scope(Lane* lane) : previous_(currentLane) { currentLane = lane; }

detail::Lane::Scope::~Scope() { currentLane = previous_; }

}  // namespace platform::runtime
