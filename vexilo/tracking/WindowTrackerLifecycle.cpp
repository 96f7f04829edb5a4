// Starting and stopping: the subscriptions to process and accessibility events, the watchers,
// the notification-centre watcher, the wake observer and the first full scan.
#include <string>
#include <utility>

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSOperationQueue.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/tracking/WindowTracker.h"

namespace vexilo {

namespace rt = platform::runtime;
namespace appkit = platform::appkit;
using rt::Task;

namespace {

// The bundle identifier of the process that shows notification banners.
constexpr std::string_view kNotificationCenterBundleID = "com.apple.notificationcenterui";

// The tracker is locked when the spawned task starts, not when the event arrives, so an event
// whose task runs after the tracker is gone is dropped.
Task<void> handleIfAlive(std::weak_ptr<WindowTracker> weak, ProcessEvent event) {
    auto tracker = weak.lock();
    if (!tracker) co_return;
    co_await tracker->handleProcessEvent(std::move(event));
}

// The first full scan runs only if the tracker still exists when the spawned task begins.
Task<void> firstScan(std::weak_ptr<WindowTracker> weak) {
    auto tracker = weak.lock();
    if (!tracker) co_return;
    co_await tracker->performFullScan();
}

// Wraps the synchronous banner notice in a task so it can serve as a debounced action; it takes a
// strong reference, unlike the other debounced actions here, which lock a weak one.
Task<void> sendBannerChanged(std::shared_ptr<WindowTracker> tracker) {
    tracker->notifyBannerChanged();
    co_return;
}

}  // namespace

// exchange hands back the previous flag, so only the first of any overlapping calls sets up the
// subscriptions and watchers; later ones return at once until stopTracking clears the flag.
void WindowTracker::startTracking() {
    if (isTracking_.exchange(true)) return;
    Logger::info("Starting window tracking");
    // From here on every accessibility call of the process without a time-out of its own gives
    // up after two seconds.
    (void)setMessagingTimeout(systemWide(), kMessagingTimeout);

    // Every callback captures only a weak reference, so the subscriptions do not keep the tracker
    // alive.
    const std::weak_ptr<WindowTracker> weak = weak_from_this();
    auto processSubscription = processWatcher_->events().subscribe([weak](const ProcessEvent& e) {
        // A cheap early exit; handleIfAlive checks again because the tracker can go away before
        // the spawned task runs.
        if (weak.expired()) return;
        (void)rt::spawn(rt::globalExecutor(), handleIfAlive(weak, e));
    });
    // Accessibility events are not handled on the publishing thread: each is queued on axQueue_,
    // and the tracker is locked once to reach the queue and again when the block runs; e.second is
    // the event and e.first the pid.
    auto manager = AccessibilityWatcherManager::create();
    auto accessibilitySubscription =
        manager->events().subscribe([weak](const AccessibilityWatcherManager::Event& e) {
            auto tracker = weak.lock();
            if (!tracker) return;
            tracker->axQueue_.async([weak, e] {
                if (auto alive = weak.lock()) alive->handleAccessibilityEvent(e.second, e.first);
            });
        });
    {
        // The manager is published under stateLock_ before the initial watch loop, so process
        // events handled meanwhile can already reach it through watcherManager(), and stopTracking
        // can swap all of it out under the same lock.
        std::lock_guard lock(stateLock_);
        subscriptions_.push_back(std::move(processSubscription));
        watcherManager_ = manager;
        subscriptions_.push_back(std::move(accessibilitySubscription));
    }

    const auto apps = regularApplications();
    if (Logger::isEnabled()) {
        Logger::debug("Found running applications", "count=" + std::to_string(apps.size()));
    }
    // Each regular application is marked launched in the repository before its watcher starts; a
    // failed watch is ignored.
    for (const auto& app : apps) {
        const pid_t pid = app->processIdentifier();
        repository_->markLaunched(pid);
        (void)manager->watch(pid);
    }
    watchNotificationCenter();
    registerWakeObserver();
    (void)rt::spawn(rt::globalExecutor(), firstScan(weak));
}

// Mirrors startTracking: only a call that finds tracking on goes on. All shared state is moved out
// under its lock and torn down after the lock is released, so stop calls never run while
// stateLock_ is held.
void WindowTracker::stopTracking() {
    if (!isTracking_.exchange(false)) return;
    Logger::info("Stopping window tracking");
    std::vector<rt::Subscription> subscriptions;
    std::shared_ptr<AccessibilityWatcherManager> manager;
    std::shared_ptr<AccessibilityWatcher> notificationCenter;
    {
        std::lock_guard lock(stateLock_);
        // Cancelling the wake recovery here keeps it from scanning after tracking has stopped.
        if (wakeRecoveryTask_) wakeRecoveryTask_->cancel();
        wakeRecoveryTask_.reset();
        subscriptions.swap(subscriptions_);
        manager = std::move(watcherManager_);
        notificationCenter = std::move(notificationCenterWatcher_);
    }
    // Clearing the cool-down keeps a later start from dropping events because of an earlier wake.
    clearWakeCooldown();
    subscriptions.clear();
    if (manager) manager->stopAll();
    if (notificationCenter) notificationCenter->stop();
    removeWakeObserver();

    // Debounced tasks, pending operations and destroy-burst state each sit behind their own lock;
    // each lock is taken alone, and the tasks are cancelled outside theirs.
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

std::shared_ptr<AccessibilityWatcherManager> WindowTracker::watcherManager() const {
    std::lock_guard lock(stateLock_);
    return watcherManager_;
}

std::shared_ptr<AccessibilityWatcher> WindowTracker::notificationCenterWatcher() const {
    std::lock_guard lock(stateLock_);
    return notificationCenterWatcher_;
}

// Only four kinds act. Watching starts before a launch is handled and ends before a termination is
// handled; if tracking has stopped and there is no manager, the handler still runs.
Task<void> WindowTracker::handleProcessEvent(ProcessEvent event) {
    switch (event.kind()) {
        case ProcessEvent::Kind::applicationLaunched:
            if (auto manager = watcherManager()) (void)manager->watch(event.pid());
            handleApplicationLaunched(event.application());
            break;
        case ProcessEvent::Kind::applicationTerminated:
            if (auto manager = watcherManager()) manager->unwatch(event.pid());
            handleApplicationTerminated(event.pid());
            break;
        case ProcessEvent::Kind::applicationActivated:
            handleApplicationActivated(event.application());
            break;
        case ProcessEvent::Kind::spaceChanged:
            handleSpaceChanged();
            break;
        case ProcessEvent::Kind::applicationWillLaunch:
        case ProcessEvent::Kind::applicationDeactivated:
            break;
    }
    co_return;
}

// Re-registers every process watcher and stops then restarts the notification-centre watcher; a
// failed restart is ignored.
void WindowTracker::restartWatchers() {
    if (auto manager = watcherManager()) manager->reRegisterAll();
    if (auto notificationCenter = notificationCenterWatcher()) {
        notificationCenter->stop();
        (void)notificationCenter->start();
    }
}

// The notification-centre process is looked up only here: when it restarts, the watcher keeps
// following the old process until tracking starts again.
void WindowTracker::watchNotificationCenter() {
    // Takes the first running application with the notification-centre bundle identifier.
    appkit::NSRunningApplicationRef process;
    for (auto& app : appkit::NSWorkspace::shared().runningApplications()) {
        if (app->bundleIdentifier() == kNotificationCenterBundleID) {
            process = std::move(app);
            break;
        }
    }
    auto watcher = process ? AccessibilityWatcher::create(process->processIdentifier()) : nullptr;
    // With no such process, or no watcher for it, this returns before the exchange, so any watcher
    // already stored is kept.
    if (!watcher) {
        Logger::debug("NotificationCenter UI not found or not watchable");
        return;
    }
    std::shared_ptr<AccessibilityWatcher> previous;
    {
        std::lock_guard lock(stateLock_);
        previous = std::exchange(notificationCenterWatcher_, watcher);
    }
    // The replaced watcher is released outside stateLock_.
    previous.reset();
    if (Logger::isEnabled()) {
        Logger::debug("Watching NotificationCenter UI",
                      "pid=" + std::to_string(process->processIdentifier()));
    }
    auto subscription =
        watcher->events().subscribe([weak = weak_from_this()](const AccessibilityEvent& event) {
            // Only window creation and destruction in that process count; a run of them shares the
            // single key "notification-banner", so they debounce into NotificationBannerChanged
            // after kDebounceInterval.
            const auto kind = event.kind();
            if (kind != AccessibilityEvent::Kind::windowCreated &&
                kind != AccessibilityEvent::Kind::windowDestroyed) {
                return;
            }
            auto tracker = weak.lock();
            if (!tracker) return;
            tracker->debounce("notification-banner", kDebounceInterval,
                              [tracker] { return sendBannerChanged(tracker); });
        });
    // Stored under stateLock_ so that stopTracking's swap takes this subscription too.
    std::lock_guard lock(stateLock_);
    subscriptions_.push_back(std::move(subscription));
}

void WindowTracker::notifyBannerChanged() const { sendEvent(NotificationBannerChanged{}); }

// The wake callback runs on the main queue; the token is kept under stateLock_ so that
// removeWakeObserver can take it.
void WindowTracker::registerWakeObserver() {
    auto token = appkit::NSWorkspace::shared().notificationCenter().addObserverForName(
        std::string(appkit::NSWorkspaceDidWakeNotification), nullptr,
        platform::foundation::NSOperationQueue::mainQueue(),
        [weak = weak_from_this()](const platform::foundation::NSNotification&) {
            if (auto tracker = weak.lock()) tracker->handleSystemWake();
        });
    std::lock_guard lock(stateLock_);
    wakeObserver_ = std::move(token);
}

void WindowTracker::removeWakeObserver() {
    platform::foundation::NSObjectProtocol token;
    {
        std::lock_guard lock(stateLock_);
        token = std::move(wakeObserver_);
    }
    // The token is moved out under the lock, so a second removal finds it empty and does nothing.
    if (token) appkit::NSWorkspace::shared().notificationCenter().removeObserver(token);
}

}  // namespace vexilo
