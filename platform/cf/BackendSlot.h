// The slot in which a host (a test fixture, the demo) installs the backend of one platform
// service. Every area's entry points read their backend from one of these, so that an install or
// uninstall during a call is safe: a caller holds the reference it read for the length of its
// call. The backend lives in the current process context (platform/runtime/ProcessContext.h):
// a fresh context has none installed, and a machine's backends go with its context.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "platform/runtime/ProcessContext.h"

namespace platform::cf {

template <class Backend>
class BackendSlot {
  public:
    constexpr BackendSlot() : slot_(&makeHeld) {}

    // Installs `backend` in the current context; nullptr uninstalls. The previous backend is
    // released outside the lock.
    void install(std::shared_ptr<Backend> backend) {
        Held& held = slot_.get();
        std::shared_ptr<Backend> previous;
        std::lock_guard lock(held.mutex);
        previous = std::exchange(held.backend, std::move(backend));
        // `previous` is declared before the lock, so it is released after the lock is.
    }

    std::shared_ptr<Backend> installed() const {
        Held& held = slot_.get();
        std::lock_guard lock(held.mutex);
        return held.backend;
    }

  private:
    struct Held {
        std::mutex mutex;
        std::shared_ptr<Backend> backend;  // guarded by mutex
    };
    static std::shared_ptr<Held> makeHeld() { return std::make_shared<Held>(); }

    runtime::ContextSlot<Held> slot_;
};

}  // namespace platform::cf
