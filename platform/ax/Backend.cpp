/*
 * Keeps the process's accessibility backend in a context-scoped slot and the system-wide time-out
 * in a per-context atomic. messagingTimeoutFor resolves the time-out in force: the element's own,
 * then the system-wide one, then the 6 s default. Installing or uninstalling a backend resets the
 * system-wide time-out to none.
 */
#include "platform/ax/Backend.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "platform/ax/SystemWideTimeout.h"
#include "platform/cf/BackendSlot.h"
#include "platform/runtime/ProcessContext.h"

namespace platform::ax {

namespace {

constinit cf::BackendSlot<Backend> accessibilitySlot;

// Each process context gets its own time-out, created at 0 on first use there.
constinit const runtime::ContextSlot<std::atomic<float>> systemWideSlot{
    [] { return std::make_shared<std::atomic<float>>(0.0f); }};

std::atomic<float>& systemWideSeconds() { return systemWideSlot.get(); }

// Converts through double to nanoseconds and truncates; for example, 0.5f becomes 500000000 ns.
Duration fromSeconds(float seconds) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// A newly installed machine starts without a process-wide time-out.
void installBackend(std::shared_ptr<Backend> backend) {
    accessibilitySlot.install(std::move(backend));
    setSystemWideTimeout(0.0f);
}

std::shared_ptr<Backend> installedBackend() { return accessibilitySlot.installed(); }

void setSystemWideTimeout(float seconds) {
    systemWideSeconds().store(seconds, std::memory_order_relaxed);
}

Duration messagingTimeoutFor(const AXUIElement& element) {
    // Only positive values count, since 0 means none. With no own time-out and a system-wide one
    // of 2, the result is 2 s; with both 0, it is 6 s.
    if (float own = element.messagingTimeout(); own > 0) return fromSeconds(own);
    if (float all = systemWideSeconds().load(std::memory_order_relaxed); all > 0) {
        return fromSeconds(all);
    }
    return kAXDefaultMessagingTimeout;
}

}  // namespace platform::ax
