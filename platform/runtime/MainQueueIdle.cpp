#include "platform/runtime/MainQueueIdle.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/runtime/ProcessContext.h"

namespace platform::runtime {

namespace {

struct IdleHook {
    std::atomic<bool> installed{false};  // read first, so that a process without a hook pays
                                         // one load per idle change
    std::mutex mutex;
    std::shared_ptr<const std::function<void()>> hook;  // guarded by mutex
};

constinit const ContextSlot<IdleHook> idleHookSlot{[] { return std::make_shared<IdleHook>(); }};

IdleHook& idleHook() { return idleHookSlot.get(); }

}  // namespace

void setMainQueueIdleHook(std::function<void()> hook) {
    IdleHook& state = idleHook();
    std::shared_ptr<const std::function<void()>> previous;  // released after the lock
    std::lock_guard lock(state.mutex);
    previous = std::move(state.hook);
    if (hook) state.hook = std::make_shared<const std::function<void()>>(std::move(hook));
    state.installed.store(state.hook != nullptr);
}

void detail::mainQueueWentIdle() {
    IdleHook& state = idleHook();
    if (!state.installed.load(std::memory_order_acquire)) return;
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(state.mutex);
        hook = state.hook;
    }
    if (hook) (*hook)();
}

}  // namespace platform::runtime
