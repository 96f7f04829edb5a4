// The slot in which a host (a test fixture, the demo) installs the backend of one platform
// service for the process. Every area's entry points read their backend from one of these, so
// that an install or uninstall during a call is safe: a caller holds the reference it read
// for the length of its call.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace platform::cf {

template <class Backend>
class BackendSlot {
  public:
    // Installs `backend`; nullptr uninstalls. The previous backend is released outside the lock.
    void install(std::shared_ptr<Backend> backend) {
        std::shared_ptr<Backend> previous;
        std::lock_guard lock(mutex_);
        previous = std::exchange(backend_, std::move(backend));
        // `previous` is declared before the lock, so it is released after the lock is.
    }

    std::shared_ptr<Backend> installed() const {
        std::lock_guard lock(mutex_);
        return backend_;
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<Backend> backend_;  // guarded by mutex_
};

}  // namespace platform::cf
