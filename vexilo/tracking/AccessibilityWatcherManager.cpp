#include "vexilo/tracking/AccessibilityWatcherManager.h"

#include <vector>

namespace vexilo {

std::shared_ptr<AccessibilityWatcherManager> AccessibilityWatcherManager::create() {
    return std::make_shared<AccessibilityWatcherManager>(Token{});
}

bool AccessibilityWatcherManager::watch(pid_t pid) {
    std::lock_guard lock(lock_);
    if (watchers_.contains(pid)) return true;
    auto watcher = AccessibilityWatcher::create(pid);
    if (!watcher) return false;
    auto forward = [weak = weak_from_this(), pid](const AccessibilityEvent& event) {
        if (auto self = weak.lock()) self->eventSubject_.send(Event{pid, event});
    };
    subscriptions_.emplace(pid, watcher->events().subscribe(std::move(forward)));
    watchers_.emplace(pid, std::move(watcher));
    return true;
}

void AccessibilityWatcherManager::unwatch(pid_t pid) {
    std::lock_guard lock(lock_);
    forgetLocked(pid);
}

void AccessibilityWatcherManager::forgetLocked(pid_t pid) {
    if (auto it = subscriptions_.find(pid); it != subscriptions_.end()) {
        it->second.cancel();
        subscriptions_.erase(it);
    }
    if (auto it = watchers_.find(pid); it != watchers_.end()) {
        it->second->stop();
        watchers_.erase(it);
    }
}

void AccessibilityWatcherManager::stopAll() {
    std::lock_guard lock(lock_);
    for (auto& [pid, subscription] : subscriptions_) subscription.cancel();
    for (auto& [pid, watcher] : watchers_) watcher->stop();
    subscriptions_.clear();
    watchers_.clear();
}

void AccessibilityWatcherManager::reRegisterAll() {
    std::vector<pid_t> pids;
    {
        std::lock_guard lock(lock_);
        for (const auto& [pid, watcher] : watchers_) pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        std::shared_ptr<AccessibilityWatcher> watcher;
        {
            std::lock_guard lock(lock_);
            auto it = watchers_.find(pid);
            if (it == watchers_.end()) continue;
            watcher = it->second;
        }
        // Outside the manager's lock; the watcher's own lock serialises this with any other
        // start or stop of it, and is released before the manager's lock is taken again.
        watcher->stop();
        if (watcher->start()) continue;
        std::lock_guard lock(lock_);
        // Only the watcher this pass re-created: an unwatch and a new watch meanwhile installed
        // another one, which stays.
        if (auto it = watchers_.find(pid); it != watchers_.end() && it->second == watcher) {
            forgetLocked(pid);
        }
    }
}

bool AccessibilityWatcherManager::isWatching(pid_t pid) const {
    std::lock_guard lock(lock_);
    return watchers_.contains(pid);
}

}  // namespace vexilo
