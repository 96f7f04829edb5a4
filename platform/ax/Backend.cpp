#include "platform/ax/Backend.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "platform/ax/SystemWideTimeout.h"

namespace platform::ax {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<Backend> backend;  // guarded by mutex
};

Installed& installed() {
    static Installed instance;
    return instance;
}

std::atomic<float>& systemWideSeconds() {
    static std::atomic<float> seconds{0.0f};
    return seconds;
}

Duration fromSeconds(float seconds) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

void installBackend(std::shared_ptr<Backend> backend) {
    auto& i = installed();
    std::shared_ptr<Backend> previous;
    {
        std::lock_guard lock(i.mutex);
        previous = std::exchange(i.backend, std::move(backend));
        setSystemWideTimeout(0.0f);
    }
    // `previous` is released here, outside the lock.
}

std::shared_ptr<Backend> installedBackend() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.backend;
}

void setSystemWideTimeout(float seconds) {
    systemWideSeconds().store(seconds, std::memory_order_relaxed);
}

Duration messagingTimeoutFor(const AXUIElement& element) {
    if (float own = element.messagingTimeout(); own > 0) return fromSeconds(own);
    if (float all = systemWideSeconds().load(std::memory_order_relaxed); all > 0) {
        return fromSeconds(all);
    }
    return kAXDefaultMessagingTimeout;
}

}  // namespace platform::ax
