/*
 * Gives each executor handle a shared QueueState and binds it lazily to a lane of the installed
 * runtime. The main and global states are process-wide singletons, so every MainQueue and every
 * default Executor share one state and compare equal, while each SerialQueue makes its own. Every
 * submission goes through resolve(), which fetches or makes the lane for the current runtime
 * generation.
 */
#include "platform/runtime/Executor.h"

#include "platform/runtime/Runtime.h"

namespace platform::runtime {

namespace {

// Never destroyed: handles to them may live in process-wide objects until exit.
const std::shared_ptr<detail::QueueState>& mainState() {
    static auto* state =
        new std::shared_ptr<detail::QueueState>(std::make_shared<detail::QueueState>(
            detail::QueueState::Kind::main, "main", QoS::userInteractive));
    return *state;
}

const std::shared_ptr<detail::QueueState>& globalState() {
    static auto* state =
        new std::shared_ptr<detail::QueueState>(std::make_shared<detail::QueueState>(
            detail::QueueState::Kind::global, "global", QoS::default_));
    return *state;
}

}  // namespace

std::shared_ptr<detail::Lane> detail::QueueState::resolve() {
    Runtime& runtime = requireRuntime();
    std::lock_guard lock(mutex_);
    // Generations come from a process-wide counter, so a runtime installed at a reused address
    // still differs: a serial state bound under generation 1 gets a new lane from runtime 2 on its
    // next use.
    if (!lane_ || generation_ != runtime.generation()) {
        switch (kind) {
            case Kind::main:
                lane_ = runtime.mainLane();
                break;
            case Kind::global:
                lane_ = runtime.globalLane();
                break;
            case Kind::serial:
                lane_ = runtime.makeSerialLane(label, qos);
                break;
        }
        generation_ = runtime.generation();
    }
    return lane_;
}

Executor::Executor() : state_(globalState()) {}

void Executor::async(Job job) const { state_->resolve()->post(std::move(job)); }

WorkItem Executor::asyncAfter(Duration delay, Job job) const {
    return asyncAt(now() + delay, std::move(job));
}

WorkItem Executor::asyncAt(Instant deadline, Job job) const {
    return state_->resolve()->postAt(deadline, std::move(job));
}

bool Executor::isCurrent() const {
    if (state_->kind == detail::QueueState::Kind::main) return isMainThread();
    // Without a runtime this answers false instead of aborting in resolve().
    if (!installedRuntime()) return false;
    return state_->resolve()->isCurrent();
}

SerialQueue::SerialQueue(std::string label, QoS qos)
    : Executor(std::make_shared<detail::QueueState>(detail::QueueState::Kind::serial,
                                                    std::move(label), qos)) {
    // Attach now when a runtime is installed; otherwise at the first use.
    if (installedRuntime()) lane();
}

MainQueue::MainQueue() : Executor(mainState()) {}

MainQueue mainQueue() { return MainQueue(); }

Executor globalExecutor() { return Executor(); }

}  // namespace platform::runtime
