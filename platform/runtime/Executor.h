// Executors: the main queue (the run loop), named serial queues, and the shared concurrent
// executor on which tasks run by default. An executor is a cheap, copyable handle; copies name
// the same queue. It attaches to the installed runtime when it is created and again whenever a
// different runtime has been installed since, so a process-wide queue made once keeps working
// across runtimes.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Job.h"

namespace platform::runtime {

namespace detail {

struct QueueState {
    enum class Kind { main, global, serial };
    QueueState(Kind kind, std::string label, QoS qos)
        : kind(kind), label(std::move(label)), qos(qos) {}

    const Kind kind;
    const std::string label;
    const QoS qos;

    // The lane in the installed runtime; aborts when no runtime is installed.
    std::shared_ptr<Lane> resolve();

  private:
    std::mutex mutex_;
    std::uint64_t generation_ = 0;  // guarded by mutex_, with lane_
    std::shared_ptr<Lane> lane_;    // guarded by mutex_
};

}  // namespace detail

class Executor {
  public:
    // The shared concurrent executor.
    Executor();

    // Runs `job` soon, after the jobs already due on this executor.
    void async(Job job) const;
    // Runs `job` once `delay` has passed on the continuous clock.
    WorkItem asyncAfter(Duration delay, Job job) const;
    // Runs `job` at `deadline` on the continuous clock; when it has passed, at once, and on a
    // serial queue still in its deadline's place: before the jobs with later deadlines.
    WorkItem asyncAt(Instant deadline, Job job) const;

    const std::string& label() const { return state_->label; }
    QoS qos() const { return state_->qos; }
    // Whether the caller runs a job of this executor (the main queue: is on the main thread).
    bool isCurrent() const;

    bool operator==(const Executor& other) const { return state_ == other.state_; }

    // For runtimes and tests of them: the lane in the installed runtime.
    std::shared_ptr<detail::Lane> lane() const { return state_->resolve(); }

  protected:
    explicit Executor(std::shared_ptr<detail::QueueState> state) : state_(std::move(state)) {}

  private:
    std::shared_ptr<detail::QueueState> state_;
};

// A serial queue: jobs run one at a time, in the order of their deadlines and, for equal
// deadlines, of submission (an async job's deadline is the moment it is submitted).
class SerialQueue : public Executor {
  public:
    explicit SerialQueue(std::string label, QoS qos = QoS::default_);
};

// The main queue, served by the main thread's run loop.
class MainQueue : public Executor {
  public:
    MainQueue();
};

MainQueue mainQueue();
Executor globalExecutor();

}  // namespace platform::runtime
