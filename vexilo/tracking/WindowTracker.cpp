// Construction, tracking of applications, the full scan, process events and the debounce.
#include "vexilo/tracking/WindowTracker.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/runtime/Continuation.h"
#include "platform/runtime/Sleep.h"
#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace rt = platform::runtime;
namespace appkit = platform::appkit;
using rt::Task;

namespace {

// The operations queued by process events hold the tracker weakly.
Task<void> trackIfAlive(std::weak_ptr<WindowTracker> weak, WindowTracker::Application app) {
    // When the tracker is gone by the time the debounced operation runs, the operation does
    // nothing; the track's records are thrown away.
    auto tracker = weak.lock();
    if (!tracker) co_return;
    auto discarded = co_await tracker->trackApplication(std::move(app));
    (void)discarded;
}

Task<void> scanIfAlive(std::weak_ptr<WindowTracker> weak) {
    auto tracker = weak.lock();
    if (!tracker) co_return;
    co_await tracker->performFullScan();
}

// Suspends until a block submitted to `queue` has run, so that every block queued before it
// has run too; the task then continues on its own executor.
Task<void> passThrough(rt::SerialQueue queue) {
    // The queue is serial, so the continuation resumes only after every block submitted before
    // this one has run.
    auto start = [queue](rt::Continuation<void> continuation) {
        queue.async([continuation]() mutable { continuation.resume(); });
    };
    co_await rt::withContinuation<void>("debounce(key:interval:operation:)", std::move(start));
}

}  // namespace

// Token is private, so only create can build a tracker; that keeps every tracker inside a
// shared_ptr, which shared_from_this and weak_from_this require.
std::shared_ptr<WindowTracker> WindowTracker::create() {
    return std::make_shared<WindowTracker>(Token{});
}

WindowTracker::WindowTracker(Token)
    : repository_(std::make_shared<WindowRepository>()),
      processWatcher_(ProcessWatcher::make()),
      axQueue_("com.vexilo.ax", rt::QoS::userInitiated) {}

WindowTracker::~WindowTracker() = default;

WindowDiscovery WindowTracker::discovery() const {
    // Built afresh on each call, so a change to the screenshot flag reaches the next track.
    WindowDiscovery discovery{repository_, ScreenshotService{}, enumerator_};
    discovery.screenshotService.headless = screenshotHeadless();
    return discovery;
}

std::optional<rt::Instant> WindowTracker::wakeCooldownUntil() const {
    const std::int64_t raw = wakeCooldownUntil_.load();
    // INT64_MIN marks "no cool-down"; any other value is the tick count of the stored Instant.
    if (raw == kNoCooldown) return std::nullopt;
    return rt::Instant(rt::Duration(raw));
}

void WindowTracker::setWakeCooldown(rt::Instant until) {
    wakeCooldownUntil_.store(until.time_since_epoch().count());
}

void WindowTracker::clearWakeCooldown() { wakeCooldownUntil_.store(kNoCooldown); }

std::vector<WindowTracker::Application> WindowTracker::regularApplications() const {
    return ProcessWatcher::regularApplications();
}

// Tracking of one application.

Task<WindowTracker::Records> WindowTracker::trackApplication(Application application) {
    const pid_t pid = application->processIdentifier();
    // Ignored processes are neither tracked nor purged.
    if (repository_->ignoredPIDs().contains(pid)) co_return Records{};
    std::string name = application->localizedName().value_or("Unknown");
    const auto policy = application->activationPolicy();

    if (policy != appkit::NSApplicationActivationPolicyRegular) {
        // With nothing stored there is nothing to purge and no event to send.
        if (repository_->windowsForPID(pid).empty()) co_return Records{};
        if (Logger::isEnabled()) {
            Logger::debug("App no longer .regular, purging",
                          "pid=" + std::to_string(pid) + ", name=" + name +
                              ", policy=" + std::to_string(static_cast<long long>(policy)));
        }
        // Marked stillRunning, unlike a termination, because the process keeps running after
        // leaving the regular policy.
        sendDisappeared(
            repository_->takeApplication(pid, WindowRepository::ProcessEnd::stillRunning));
        co_return Records{};
    }

    // The new task exists before the section, so that cancelling the old track and registering
    // the new one happen together: of two tracks of one process, the later to register wins.
    auto self = shared_from_this();
    auto body = [self, application, pid, name]() { return self->runTrack(application, pid, name); };
    auto track = rt::spawnFn(rt::globalExecutor(), std::move(body));
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(tracksLock_);
        // operator[] adds an empty entry for a process not seen yet, whose empty handle is not
        // cancelled.
        auto& registered = inFlightTracks_[pid];
        if (registered.handle) registered.handle.cancel();
        serial = nextTrackSerial_++;
        registered = InFlightTrack{serial, track};
    }
    Records found = co_await track;
    {
        std::lock_guard lock(tracksLock_);
        auto registered = inFlightTracks_.find(pid);
        // Only this track's own entry is removed. Example: track A registers serial 5, track B
        // registers serial 6 and cancels A; when A ends it finds 6 and leaves B's entry.
        if (registered != inFlightTracks_.end() && registered->second.serial == serial) {
            inFlightTracks_.erase(registered);
        }
    }
    co_return found;
}

Task<WindowTracker::Records> WindowTracker::runTrack(Application application, pid_t pid,
                                                     std::string name) {
    if (Logger::isEnabled()) {
        Logger::debug("Tracking application",
                      "pid=" + std::to_string(pid) + ", name=" + name + ", policy=0");
    }
    const WindowDiscovery discovery = this->discovery();
    Records found = co_await discovery.discover(application);
    // A track cancelled during discovery, for example one superseded by a newer track, stores and
    // announces nothing.
    const bool cancelled = co_await rt::isCancelled();
    if (cancelled) co_return Records{};
    WindowSet discovered(found.begin(), found.end());
    // The store answers the changes against what it held, and those are published, not the raw
    // discovery.
    publishChangeReport(repository_->storeDiscovered(pid, std::move(discovered)));
    if (Logger::isEnabled()) {
        Logger::info("Application tracked", "pid=" + std::to_string(pid) + ", name=" + name +
                                                ", windows=" + std::to_string(found.size()));
    }
    co_return found;
}

Task<void> WindowTracker::performFullScan() {
    Logger::info("Performing full window scan");
    const rt::Date started = rt::currentDate();
    const auto apps = regularApplications();
    std::vector<pid_t> pids;
    for (const auto& app : apps) {
        // Applications are tracked one after another; the pids are collected for the purge below.
        auto discarded = co_await trackApplication(app);
        (void)discarded;
        pids.push_back(app->processIdentifier());
    }
    const WindowEnumerator& enumerator = enumerator_;
    const WindowRepository::ValidityTest probe = [&enumerator](const AXUIElementRef& element) {
        // An empty recorded state is passed, so each element is tested on its own.
        return enumerator.isValidElement(element, RecordedWindowState{});
    };
    // Only the processes just scanned are purged, and the removed windows are not announced.
    for (pid_t pid : pids) (void)repository_->purgeInvalidWindows(pid, probe);
    if (Logger::isEnabled()) {
        const double elapsed =
            std::chrono::duration<double, std::milli>(rt::currentDate() - started).count();
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.1f", elapsed);
        Logger::info("Full scan complete", std::string("duration=") + duration +
                                               "ms, apps=" + std::to_string(apps.size()));
    }
}

// Events.

void WindowTracker::publishChangeReport(const ChangeReport& report) const {
    for (const CapturedWindow& window : report.added()) sendEvent(WindowAppeared{window});
    for (platform::cg::CGWindowID id : report.removed()) sendEvent(WindowDisappeared{id});
    for (const CapturedWindow& window : report.modified()) sendEvent(WindowChanged{window});
}

void WindowTracker::sendDisappeared(const WindowSet& gone) const {
    for (const CapturedWindow& window : gone) sendEvent(WindowDisappeared{window.id()});
}

Task<WindowOperationResult<>> WindowTracker::closeWindow(CapturedWindow window) {
    auto closed = co_await close(window);
    if (!closed) co_return closed;
    // Suppressed before the event is sent, so a subscriber reacting to it already finds the window
    // out of the store.
    repository_->suppressWindow(window.id(), window.ownerPID());
    sendEvent(WindowDisappeared{window.id()});
    co_return closed;
}

// Process events.

void WindowTracker::handleApplicationLaunched(Application application) {
    const pid_t pid = application->processIdentifier();
    // Launch and activation share the per-process key: both arriving within 300 ms cost one wait,
    // after which both queued tracks run in turn.
    repository_->markLaunched(pid);
    debounce("refresh-" + std::to_string(pid), kDebounceInterval,
             [weak = weak_from_this(), application] { return trackIfAlive(weak, application); });
}

void WindowTracker::handleApplicationTerminated(pid_t pid) {
    {
        std::lock_guard lock(burstLock_);
        // The destroy back-off of the ended process is dropped with its windows.
        destroyBurstState_.erase(pid);
    }
    // One section reads and removes, and marks the id ended: a track finishing later stores
    // nothing, and two removers cannot both announce the windows.
    sendDisappeared(repository_->takeApplication(pid, WindowRepository::ProcessEnd::terminated));
}

void WindowTracker::handleApplicationActivated(Application application) {
    const pid_t pid = application->processIdentifier();
    debounce("refresh-" + std::to_string(pid), kDebounceInterval,
             [weak = weak_from_this(), application] { return trackIfAlive(weak, application); });
}

void WindowTracker::handleSpaceChanged() {
    debounce("space-change", kDebounceInterval,
             [weak = weak_from_this()] { return scanIfAlive(weak); });
}

// The debounce.

void WindowTracker::debounce(const std::string& key, Duration interval, Operation operation) {
    {
        std::lock_guard lock(pendingLock_);
        // The operation is queued under its own lock, released before the debounce lock is taken,
        // so the two are never held together.
        pendingOperations_[key].push_back(std::move(operation));
    }
    std::lock_guard lock(debounceLock_);
    auto& task = debouncedTasks_[key];
    // Cancelling the old task leaves its queued operations behind for the new one. Example: calls
    // at 0, 100 and 200 ms with a 300 ms interval give one run near 500 ms with all three
    // operations.
    if (task) task.cancel();
    auto self = shared_from_this();
    task = rt::spawnFn(rt::globalExecutor(),
                       [self, key, interval]() { return self->runDebounced(key, interval); });
}

Task<void> WindowTracker::runDebounced(std::string key, Duration interval) {
    const bool slept = co_await rt::sleep(interval);
    // A failed sleep ends the task without taking the queued operations, which stay for the task
    // that replaced it.
    if (!slept) co_return;
    const bool cancelledAfterSleep = co_await rt::isCancelled();
    if (cancelledAfterSleep) co_return;
    // Every accessibility event queued before the wait ended is handled before the operations.
    co_await passThrough(axQueue_);
    const bool cancelledOnQueue = co_await rt::isCancelled();
    if (cancelledOnQueue) co_return;
    // Taken only after the last cancellation check, so a cancelled task never removes work its
    // successor should run.
    std::vector<Operation> operations = takePending(key);
    // Each operation is awaited before the next starts, keeping call order; a debounce made
    // meanwhile starts a new wait with a fresh queue.
    for (auto& operation : operations) co_await operation();
}

std::vector<WindowTracker::Operation> WindowTracker::takePending(const std::string& key) {
    std::lock_guard lock(pendingLock_);
    auto entry = pendingOperations_.find(key);
    if (entry == pendingOperations_.end()) return {};
    // The entry is moved out and erased, so the next debounce of the key starts an empty list.
    std::vector<Operation> taken = std::move(entry->second);
    pendingOperations_.erase(entry);
    return taken;
}

void WindowTracker::discardQueuedWork() {
    {
        std::lock_guard lock(debounceLock_);
        // Tasks are cancelled before the queue is cleared, and each lock is taken alone, so a
        // cancelled task finds nothing left to run.
        for (auto& [key, task] : debouncedTasks_) task.cancel();
        debouncedTasks_.clear();
    }
    {
        std::lock_guard lock(pendingLock_);
        pendingOperations_.clear();
    }
    std::lock_guard lock(burstLock_);
    destroyBurstState_.clear();
}

}  // namespace vexilo
