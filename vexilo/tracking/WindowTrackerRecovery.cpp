// Destroy bursts, the recovery after a wake and the preview passes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/runtime/Sleep.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/ScreenshotService.h"
#include "vexilo/discovery/SystemPermissions.h"
#include "vexilo/discovery/WindowServerBridge.h"
#include "vexilo/tracking/WindowTracker.h"

namespace vexilo {

namespace rt = platform::runtime;
namespace appkit = platform::appkit;
using platform::cg::CGWindowID;
using rt::Task;

namespace {

// A duration as the log lines print it: seconds with at least one digit after the point.
std::string printed(rt::Duration duration) {
    // %.15g keeps up to 15 significant digits and drops a bare fraction: 2 s prints "2", which
    // becomes "2.0 seconds"; 0.25 s stays "0.25 seconds"; exponent forms keep no ".0".
    const double seconds = std::chrono::duration<double>(duration).count();
    char text[48];
    std::snprintf(text, sizeof text, "%.15g", seconds);
    std::string out(text);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out + " seconds";
}

Task<void> destroyIfAlive(std::weak_ptr<WindowTracker> weak, pid_t pid) {
    auto tracker = weak.lock();
    if (!tracker) co_return;
    co_await tracker->handleDestroy(pid);
}

}  // namespace

// Destroyed windows.

void WindowTracker::scheduleDestroy(pid_t pid) {
    // Burst state is kept per pid. state is dereferenced right after the call, so
    // nextDestroyInterval must fill it even when no entry existed.
    DestroyStep step{};
    {
        std::lock_guard lock(burstLock_);
        std::optional<DestroyBurstState> state;
        if (auto entry = destroyBurstState_.find(pid); entry != destroyBurstState_.end()) {
            state = entry->second;
        }
        step = nextDestroyInterval(state, rt::now());
        destroyBurstState_.insert_or_assign(pid, *state);
    }
    // Logged only once the burst reaches kTaperingEventCount events.
    if (step.eventCount >= kTaperingEventCount && Logger::isEnabled()) {
        Logger::debug("Destroy burst tapering", "pid=" + std::to_string(pid) +
                                                    ", interval=" + printed(step.interval) +
                                                    ", events=" + std::to_string(step.eventCount));
    }
    // Every destroy event of one pid uses the same key, with the interval from the back-off.
    debounce("window-destroyed-" + std::to_string(pid), step.interval,
             [weak = weak_from_this(), pid] { return destroyIfAlive(weak, pid); });
}

// Checks in order: a process that can no longer be found does nothing; a hidden app is skipped; an
// app whose stored windows are all minimised is skipped; a terminated or no-longer-regular app is
// purged whole; anything else has each stored window checked again.
Task<void> WindowTracker::handleDestroy(pid_t pid) {
    const auto app = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    if (!app) co_return;
    const auto policy = app->activationPolicy();
    const bool terminated = app->isTerminated();
    const bool hidden = app->isHidden();
    if (Logger::isEnabled()) {
        Logger::debug("Destroy handler fired",
                      "pid=" + std::to_string(pid) +
                          ", policy=" + std::to_string(static_cast<long long>(policy)) +
                          ", terminated=" + (terminated ? "true" : "false") +
                          ", hidden=" + (hidden ? "true" : "false"));
    }
    if (hidden) {
        Logger::debug("Skipping destroy — app is hidden", "pid=" + std::to_string(pid));
        co_return;
    }
    const Records stored = repository_->windowsForPID(pid);
    // The empty test matters because all_of is true on an empty range, which would count an app
    // with no stored windows as all minimised.
    const bool allMinimized =
        !stored.empty() &&
        std::ranges::all_of(stored, [](const CapturedWindow& w) { return w.isMinimized(); });
    if (allMinimized) {
        if (Logger::isEnabled()) {
            Logger::debug("Skipping destroy — all windows minimized",
                          "pid=" + std::to_string(pid) + ", count=" + std::to_string(stored.size()));
        }
        co_return;
    }
    if (terminated || policy != appkit::NSApplicationActivationPolicyRegular) {
        Logger::debug("App terminated or no longer .regular during destroy, purging all",
                      "pid=" + std::to_string(pid));
        // A policy change without termination purges the windows but reports the process as still
        // running.
        const auto end = terminated ? WindowRepository::ProcessEnd::terminated
                                    : WindowRepository::ProcessEnd::stillRunning;
        sendDisappeared(repository_->takeApplication(pid, end));
        co_return;
    }
    // The one place where accessibility calls run under the store's lock: each probe is bounded
    // by the process-wide messaging time-out.
    const ChangeReport report = repository_->modifyWindows(
        pid, [this, pid](WindowSet& windows) { windows = filterInvalidWindows(windows, pid); });
    publishChangeReport(report);
}

// A window is kept only if the enumerator still accepts its element, given the minimised and
// hidden state on record; with 5 stored and 3 valid, the log says removed=2.
WindowSet WindowTracker::filterInvalidWindows(const WindowSet& windows, pid_t pid) const {
    WindowSet valid;
    valid.reserve(windows.size());
    for (const CapturedWindow& window : windows) {
        const RecordedWindowState recorded{window.isMinimized(), window.isOwnerHidden()};
        if (enumerator_.isValidElement(window.axElement(), recorded)) valid.insert(window);
    }
    if (valid.size() < windows.size() && Logger::isEnabled()) {
        Logger::debug(
            "Filtered invalid windows",
            "pid=" + std::to_string(pid) + ", removed=" + std::to_string(windows.size() - valid.size()));
    }
    return valid;
}

// Wake.

void WindowTracker::handleSystemWake() {
    // Wakes while not tracking are ignored. Otherwise any earlier recovery is cancelled, costly
    // events are dropped for kWakeCooldown, queued work is discarded and watchers are restarted
    // before a new recovery is spawned and kept.
    if (!isTracking()) return;
    Logger::info("System wake detected, starting canary-gated recovery");
    {
        std::lock_guard lock(stateLock_);
        if (wakeRecoveryTask_) wakeRecoveryTask_->cancel();
    }
    setWakeCooldown(rt::now() + kWakeCooldown);
    discardQueuedWork();
    restartWatchers();
    auto recovery = rt::spawnFn(rt::globalExecutor(),
                                [weak = weak_from_this()]() { return runWakeRecovery(weak); });
    std::lock_guard lock(stateLock_);
    wakeRecoveryTask_ = std::move(recovery);
}

// Holds the tracker only between its sleeps.
Task<void> runWakeRecovery(std::weak_ptr<WindowTracker> weak) {
    // The strong reference is dropped before each sleep, so the tracker can be destroyed while
    // recovery waits. Delays double, capped at the budget left. With a first delay of 1 s and a
    // budget of 10 s, failures sleep 1, 2, 4, then 3 s (10 − 7); at 10 s elapsed it stops trying
    // and scans anyway.
    rt::Duration elapsed{0};
    rt::Duration delay = WindowTracker::kFirstCanaryDelay;
    for (;;) {
        {
            auto tracker = weak.lock();
            if (!tracker) co_return;
            const bool cancelled = co_await rt::isCancelled();
            if (cancelled || !tracker->isTracking()) co_return;
        }
        // A sleep cut short by cancellation is caught by the test that follows.
        const bool slept = co_await rt::sleep(delay);
        (void)slept;
        auto tracker = weak.lock();
        if (!tracker) co_return;
        const bool cancelled = co_await rt::isCancelled();
        if (cancelled || !tracker->isTracking()) co_return;
        elapsed += delay;
        if (runAXCanary()) {
            Logger::info("AX canary passed after " + printed(elapsed) + ", performing full scan");
            break;
        }
        if (Logger::isEnabled()) {
            Logger::debug("AX canary failed after " + printed(elapsed) + ", backing off",
                          "nextDelay=" + printed(delay * 2));
        }
        if (elapsed < WindowTracker::kCanaryBudget) {
            delay = std::min(delay * 2, WindowTracker::kCanaryBudget - elapsed);
            continue;
        }
        Logger::warning("AX canary never passed within " + printed(WindowTracker::kCanaryBudget) +
                        ", scanning anyway");
        break;
    }
    auto tracker = weak.lock();
    if (!tracker) co_return;
    co_await tracker->finishWakeRecovery();
}

// The cool-down is cleared before the scan so events during it are not dropped, and the watchers
// are restarted again once the scan is done.
Task<void> WindowTracker::finishWakeRecovery() {
    const bool cancelled = co_await rt::isCancelled();
    if (cancelled || !isTracking()) co_return;
    clearWakeCooldown();
    co_await performFullScan();
    restartWatchers();
}

// Preview passes.

std::optional<platform::cf::ImageRef> WindowTracker::capturePreviewImage(CGWindowID id) const {
    // Gives none when headless, when screen-capture access is missing, or when the capture yields
    // no image; only the first image is used.
    if (screenshotHeadless() || isLibraryHeadless()) return std::nullopt;
    if (!cachedScreenCaptureAccess()) return std::nullopt;
    const CGWindowID windows[] = {id};
    const auto images = captureWindowList(
        mainConnectionID(), windows, CaptureOptions{CaptureOptions::bit11, CaptureOptions::bit9});
    if (!images || images->empty()) return std::nullopt;
    return images->front();
}

// Windows with a fresh preview are skipped, and failed captures are passed over; each new image is
// cached, then announced.
Task<void> WindowTracker::refreshPreviews(pid_t pid) {
    const Records windows = repository_->windowsForPID(pid);
    const auto fresh = repository_->freshPreviewWindowIDs(pid);
    for (const CapturedWindow& window : windows) {
        if (fresh.contains(window.id())) continue;
        auto image = capturePreviewImage(window.id());
        if (!image) continue;
        repository_->setCachedPreview(*image, window.id());
        sendEvent(PreviewCaptured{window.id(), *image});
    }
    co_return;
}

Task<WindowTracker::Records> WindowTracker::capturePreviews(pid_t pid) {
    co_await refreshPreviews(pid);
    // Records are read again after the refresh, not reused from before it.
    co_return repository_->windowsForPID(pid);
}

Task<WindowTracker::Records> WindowTracker::capturePreviewsFor(Application application) {
    auto windows = co_await capturePreviews(application->processIdentifier());
    co_return windows;
}

// On failure this returns an empty image, and nothing is cached or announced.
Task<platform::cf::ImageRef> WindowTracker::capturePreview(CGWindowID id) {
    ScreenshotService service;
    service.headless = screenshotHeadless();
    auto image = service.capture(id);
    if (!image) co_return platform::cf::ImageRef{};
    repository_->setCachedPreview(*image, id);
    sendEvent(PreviewCaptured{id, *image});
    co_return *image;
}

}  // namespace vexilo
