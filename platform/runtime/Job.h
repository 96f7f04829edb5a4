// Units of work for the executors: a job, a cancellable work item for delayed jobs, the quality
// of service a queue records, and the lane that each runtime implements to run jobs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/runtime/Clock.h"

namespace platform::runtime {

// Quality of service of a queue. Recorded for diagnostics; the runtimes do not prioritise by it.
enum class QoS { userInteractive, userInitiated, utility, background, default_ };

using Job = std::move_only_function<void()>;

namespace detail {

// Prints "platform::runtime: <message>" and aborts: the runtime's checked programming errors.
[[noreturn]] void fatal(std::string_view message);

struct WorkItemState {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::function<void()> unlink;  // guarded by mutex: drops the job from its queue at once
};

}  // namespace detail

// A scheduled job that can still be cancelled: a cancelled item does not run, and its job is
// dropped from the queue at once. Cancelling an item that already started (or ran) does
// nothing; cancelling from the item's own serial queue therefore decides for certain.
class WorkItem {
  public:
    WorkItem() = default;

    void cancel() const;
    bool isCancelled() const;
    explicit operator bool() const { return state_ != nullptr; }

    // For lanes: wraps `job` so that it skips itself once the item is cancelled.
    static std::pair<WorkItem, Job> wrap(Job job);
    // For lanes: how to drop the queued job early; called at once when already cancelled.
    void setUnlink(std::function<void()> unlink) const;

  private:
    explicit WorkItem(std::shared_ptr<detail::WorkItemState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::WorkItemState> state_;
};

namespace detail {

// Where an executor's jobs go: one per executor and runtime. post() may be called from any
// thread the runtime allows; jobs of a serial lane run one at a time, in the order of their
// deadlines and, for equal deadlines, of their posting.
class Lane {
  public:
    virtual ~Lane() = default;
    virtual void post(Job job) = 0;
    virtual WorkItem postAt(Instant deadline, Job job) = 0;

    bool isCurrent() const { return current() == this; }
    static Lane* current();

    // Marks the calling thread as running a job of `lane` for its lifetime.
    class Scope {
      public:
        explicit Scope(Lane* lane);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Lane* previous_;
    };
};

}  // namespace detail

}  // namespace platform::runtime
