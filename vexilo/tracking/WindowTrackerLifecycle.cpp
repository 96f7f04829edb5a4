// Starting and stopping: subscriptions, watchers, the wake observer and the first full scan.
#include <utility>

#include "platform/ax/AX.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/tracking/WindowTracker.h"

namespace vexilo {

namespace rt = platform::runtime;

void WindowTracker::startTracking() {
    if (isTracking_.exchange(true)) return;
    Logger::info("Starting window tracking");
    // From here on every accessibility call of the process without a time-out of its own gives
    // up after two seconds.
    (void)setMessagingTimeout(systemWide(), kMessagingTimeout);
    const auto apps = regularApplications();
    if (Logger::isEnabled()) {
        Logger::debug("Found running applications", "count=" + std::to_string(apps.size()));
    }
    for (const auto& app : apps) repository_->markLaunched(app->processIdentifier());
    spawnFn(rt::globalExecutor(), [weak = weak_from_this()]() -> rt::Task<void> {
        auto tracker = weak.lock();
        if (!tracker) co_return;
        co_await tracker->performFullScan();
    });
}

void WindowTracker::stopTracking() {
    if (!isTracking_.exchange(false)) return;
    Logger::info("Stopping window tracking");
    std::vector<rt::Subscription> subscriptions;
    {
        std::lock_guard lock(stateLock_);
        if (wakeRecoveryTask_) wakeRecoveryTask_->cancel();
        wakeRecoveryTask_.reset();
        subscriptions.swap(subscriptions_);
    }
    clearWakeCooldown();
    subscriptions.clear();
    std::unordered_map<std::string, rt::JoinHandle<void>> tasks;
    {
        std::lock_guard lock(debounceLock_);
        tasks.swap(debouncedTasks_);
    }
    for (auto& [key, task] : tasks) task.cancel();
    {
        std::lock_guard lock(pendingLock_);
        pendingOperations_.clear();
    }
    std::lock_guard lock(burstLock_);
    destroyBurstState_.clear();
}

void WindowTracker::restartWatchers() {}

}  // namespace vexilo
