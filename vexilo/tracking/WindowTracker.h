// The tracker keeps the window store true to the desktop without anyone asking: it scans every
// regular application when tracking starts, re-scans an application shortly after it launches or
// becomes active, re-scans everything after a Space change, forgets an application when it ends,
// applies the accessibility notifications of every watched application to single records, checks
// the windows of a process after a burst of destroyed elements, recovers after the machine wakes
// and captures fresh previews on request. Every change reaches its subscribers as a WindowEvent.
//
// Every delayed update goes through one primitive, `debounce`: each call queues its operation
// under its key and restarts that key's wait; after the wait every queued operation runs, in
// call order, once every accessibility event already queued has been handled.
//
// Locks: the four tables each have their own lock, held only for work in memory and never
// nested with each other or with the store's lock; the fields that start, stop, the wake and the
// recovery share are atomics or sit behind one more lock, also taken alone.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Subject.h"
#include "platform/runtime/Subscription.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/ChangeReport.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/discovery/WindowEnumerator.h"
#include "vexilo/discovery/WindowOperations.h"
#include "vexilo/discovery/WindowRepository.h"
#include "vexilo/tracking/AccessibilityEvent.h"
#include "vexilo/tracking/AccessibilityWatcher.h"
#include "vexilo/tracking/AccessibilityWatcherManager.h"
#include "vexilo/tracking/DestroyBackoff.h"
#include "vexilo/tracking/ProcessEvent.h"
#include "vexilo/tracking/ProcessWatcher.h"
#include "vexilo/tracking/WindowEvent.h"
#include "vexilo/tracking/WindowSetEdits.h"

namespace vexilo {

class WindowTracker final : public std::enable_shared_from_this<WindowTracker> {
  public:
    using Application = platform::appkit::NSRunningApplicationRef;
    using Records = std::vector<CapturedWindow>;
    using Duration = platform::runtime::Duration;
    using Instant = platform::runtime::Instant;
    // A queued debounce operation: asynchronous, no arguments, no result.
    using Operation = std::function<platform::runtime::Task<void>()>;

    // The interval of every debounce key but the destroy check's.
    static constexpr Duration kDebounceInterval = std::chrono::milliseconds(300);
    // The process-wide accessibility messaging time-out set when tracking starts, in seconds.
    static constexpr float kMessagingTimeout = 2.0f;
    static constexpr Duration kWakeCooldown = std::chrono::seconds(15);
    static constexpr Duration kFirstCanaryDelay = std::chrono::seconds(1);
    static constexpr Duration kCanaryBudget = std::chrono::seconds(15);

    // Trackers are always owned by a shared_ptr: tasks and callbacks hold them weakly.
    [[nodiscard]] static std::shared_ptr<WindowTracker> create();
    ~WindowTracker();
    WindowTracker(const WindowTracker&) = delete;
    WindowTracker& operator=(const WindowTracker&) = delete;

    // Queries and streams; any thread.
    const std::shared_ptr<WindowRepository>& repository() const { return repository_; }
    const std::shared_ptr<ProcessWatcher>& processWatcher() const { return processWatcher_; }
    platform::runtime::Publisher<ProcessEvent> processEvents() const {
        return processWatcher_->events();
    }
    Application frontmostApplication() const { return processWatcher_->frontmostApplication(); }
    // Every window event; each subscriber receives each event on the sending thread.
    platform::runtime::Publisher<WindowEvent> events() const { return eventSubject_.publisher(); }
    Records windowsForPID(pid_t pid) const { return repository_->windowsForPID(pid); }
    // Written by the facade with the library-wide flag; nothing here reads it.
    bool headless() const { return headless_.load(); }
    void setHeadless(bool headless) { headless_.store(headless); }
    // The headless flag of the discovery's screenshot service, which gates the preview passes.
    bool screenshotHeadless() const { return screenshotHeadless_.load(); }
    void setScreenshotHeadless(bool headless) { screenshotHeadless_.store(headless); }
    // A copy of the discovery, with the screenshot service's current flag.
    WindowDiscovery discovery() const;
    bool isTracking() const { return isTracking_.load(); }
    // The end of the post-wake cool-down, when one is running or was not yet cleared.
    std::optional<Instant> wakeCooldownUntil() const;

    // Lifecycle, on the caller's thread. A start while tracking, or a stop while not, does
    // nothing.
    void startTracking();
    void stopTracking();

    // The windows a full discovery of the application found (not the store's set), stored and
    // announced; empty for an ignored process, an application no longer regular (whose stored
    // windows are purged with events) and a track superseded by a newer one of its process.
    platform::runtime::Task<Records> trackApplication(Application application);
    // Tracks every regular application, one after another, then drops the stored windows whose
    // elements fail the validity test, without events.
    platform::runtime::Task<void> performFullScan();
    // Sends the report's events: appeared, then disappeared, then changed.
    void publishChangeReport(const ChangeReport& report) const;
    // Queues `operation` under `key` and restarts the key's wait; returns at once.
    void debounce(const std::string& key, Duration interval, Operation operation);
    // Closes the window through its close button; on success the store suppresses it and its
    // disappearance is announced. The failure of the close is passed on.
    platform::runtime::Task<WindowOperationResult<>> closeWindow(CapturedWindow window);

    // Process events, each on a task of its own.
    platform::runtime::Task<void> handleProcessEvent(ProcessEvent event);
    void handleApplicationLaunched(Application application);
    void handleApplicationTerminated(pid_t pid);
    void handleApplicationActivated(Application application);
    void handleSpaceChanged();

    // Accessibility events, on the accessibility queue, one at a time in arrival order: the
    // event of a process that no longer runs is dropped, the costly ones are dropped during the
    // post-wake cool-down, a focus change is applied at once and everything else is debounced.
    void handleAccessibilityEvent(const AccessibilityEvent& event, pid_t pid);
    void handleFocusChange(std::optional<platform::cg::CGWindowID> number, pid_t pid);
    // The debounced edits of one process's records, holding the store's lock for the edit.
    void markMinimized(pid_t pid, WindowRef window, bool minimized);
    void updateTitle(pid_t pid, WindowRef window, std::string title);
    void updateGeometry(pid_t pid, WindowRef window, std::optional<bool> fullScreen,
                        platform::cg::CGRect frame);
    void markAppHidden(pid_t pid, bool hidden);
    // The windows of the application the store does not hold yet, stored and announced.
    platform::runtime::Task<void> discoverNewWindows(Application application, pid_t pid);

    // Destroyed windows: the back-off, then the validity check of the process's windows.
    void scheduleDestroy(pid_t pid);
    platform::runtime::Task<void> handleDestroy(pid_t pid);

    // The did-wake reaction: a cool-down for the costly events, queued work discarded, then a
    // full scan once the accessibility interface answers again (or 15 seconds of waiting).
    void handleSystemWake();
    // Sends notificationBannerChanged: the debounced reaction to the notification-centre
    // process creating or destroying a window.
    void notifyBannerChanged() const;
    // The watcher of the notification-centre process, when tracking found it.
    std::shared_ptr<AccessibilityWatcher> notificationCenterWatcher() const;
    std::shared_ptr<AccessibilityWatcherManager> watcherManager() const;

    // Preview passes: a fresh image of every window of the process whose preview is missing or
    // stale, stored and announced; answers the process's stored windows afterwards.
    platform::runtime::Task<Records> capturePreviews(pid_t pid);
    platform::runtime::Task<void> refreshPreviews(pid_t pid);
    platform::runtime::Task<Records> capturePreviewsFor(Application application);
    // One window's image, stored and announced; absent when it cannot be captured.
    platform::runtime::Task<platform::cf::ImageRef> capturePreview(platform::cg::CGWindowID id);

    // The queue on which accessibility events are handled and through which every debounce
    // task passes: "com.vexilo.ax".
    const platform::runtime::SerialQueue& axQueue() const { return axQueue_; }

  private:
    struct Token {};

  public:
    explicit WindowTracker(Token);

  private:
    friend struct WindowTrackerAccess;
    // A registered track; the serial tells a track from a newer one of its process.
    struct InFlightTrack {
        std::uint64_t serial = 0;
        platform::runtime::JoinHandle<Records> handle;
    };

    std::vector<Application> regularApplications() const;
    void sendEvent(const WindowEvent& event) const { eventSubject_.send(event); }
    void sendDisappeared(const WindowSet& gone) const;
    void clearWakeCooldown();
    bool inWakeCooldown() const;
    // Debounces a synchronous edit of the store under `key`, holding the tracker weakly.
    void debounceEdit(const std::string& key, std::function<void(WindowTracker&)> edit);
    void watchNotificationCenter();
    void registerWakeObserver();
    void removeWakeObserver();
    void setWakeCooldown(Instant until);
    void discardQueuedWork();
    // Gives every watched process new observers and restarts the notification-centre watcher.
    void restartWatchers();
    // The debounce task of one key, and the queued operations it takes.
    platform::runtime::Task<void> runDebounced(std::string key, Duration interval);
    std::vector<Operation> takePending(const std::string& key);
    // Filters the records whose elements still name live windows; runs under the store's lock.
    WindowSet filterInvalidWindows(const WindowSet& windows, pid_t pid) const;
    // The body of a track task.
    platform::runtime::Task<Records> runTrack(Application application, pid_t pid, std::string name);
    friend platform::runtime::Task<void> runWakeRecovery(std::weak_ptr<WindowTracker> weak);
    platform::runtime::Task<void> finishWakeRecovery();
    std::optional<platform::cf::ImageRef> capturePreviewImage(platform::cg::CGWindowID id) const;

    const std::shared_ptr<WindowRepository> repository_;
    const std::shared_ptr<ProcessWatcher> processWatcher_;
    const platform::runtime::Subject<WindowEvent> eventSubject_;
    std::atomic<bool> headless_{false};
    std::atomic<bool> screenshotHeadless_{false};
    const WindowEnumerator enumerator_{};
    const platform::runtime::SerialQueue axQueue_;

    mutable std::mutex debounceLock_;
    std::unordered_map<std::string, platform::runtime::JoinHandle<void>>
        debouncedTasks_;  // guarded by debounceLock_
    mutable std::mutex pendingLock_;
    std::unordered_map<std::string, std::vector<Operation>>
        pendingOperations_;  // guarded by pendingLock_
    mutable std::mutex tracksLock_;
    std::unordered_map<pid_t, InFlightTrack> inFlightTracks_;  // guarded by tracksLock_
    std::uint64_t nextTrackSerial_ = 1;                        // guarded by tracksLock_
    mutable std::mutex burstLock_;
    std::unordered_map<pid_t, DestroyBurstState> destroyBurstState_;  // guarded by burstLock_

    std::atomic<bool> isTracking_{false};
    // Nanoseconds of the continuous clock; kNoCooldown when there is none.
    static constexpr std::int64_t kNoCooldown = INT64_MIN;
    std::atomic<std::int64_t> wakeCooldownUntil_{kNoCooldown};

    // Taken alone: copy out, release, then call.
    mutable std::mutex stateLock_;
    std::shared_ptr<AccessibilityWatcherManager> watcherManager_;          // guarded by stateLock_
    std::vector<platform::runtime::Subscription> subscriptions_;           // guarded by stateLock_
    std::shared_ptr<AccessibilityWatcher> notificationCenterWatcher_;      // guarded by stateLock_
    platform::foundation::NSObjectProtocol wakeObserver_;                  // guarded by stateLock_
    std::optional<platform::runtime::JoinHandle<void>> wakeRecoveryTask_;  // guarded by stateLock_
};

}  // namespace vexilo
