// Creation, start and stop, the queries, the handling of process and window events, the
// application lists and the launch time-outs.
#include "vexilo/tracking/Vexilo.h"

#include <algorithm>
#include <utility>

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/Spawn.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/SystemPermissions.h"

namespace vexilo {

namespace rt = platform::runtime;
namespace appkit = platform::appkit;
using rt::Task;

namespace {

// Two null references count as the same and a null one never matches a non-null one; otherwise the
// referenced applications are compared by value, so two different references to one application
// are equal.
bool sameApplication(const Vexilo::Application& a, const Vexilo::Application& b) {
    if (!a || !b) return a == b;
    return *a == *b;
}

bool sameApplications(const std::vector<Vexilo::Application>& a,
                      const std::vector<Vexilo::Application>& b) {
    // Compares position by position, so order matters: [A, B] and [B, A] differ, and lists of
    // different lengths always differ.
    return std::ranges::equal(a, b, sameApplication);
}

// Runs `body` on the main queue and answers its value to the awaiting task.
template <class Body>
auto onMain(Body body) -> Task<std::invoke_result_t<Body&>> {
    using Result = std::invoke_result_t<Body&>;
    // The body runs inside a task spawned on the main queue, so whatever it reads is read on the
    // main thread even when the awaiting coroutine runs elsewhere. The task's value is whatever
    // the body returns, for example Records for the window queries.
    auto job = rt::spawnFn(
        rt::mainQueue(), [body = std::move(body)]() mutable -> Task<Result> { co_return body(); });
    auto value = co_await job.take();  // the job is this task's own: its result moves out
    co_return value;
}

}  // namespace

// The slot builds the facade through create(), so the shared facade is already subscribed when it
// is first handed out. Every later call returns a reference to the same pointer.
const std::shared_ptr<Vexilo>& Vexilo::shared() {
    static constinit const platform::runtime::ContextSlot<std::shared_ptr<Vexilo>> slot{
        [] { return std::make_shared<std::shared_ptr<Vexilo>>(create()); }};
    return slot.get();
}

std::shared_ptr<Vexilo> Vexilo::create() {
    // subscribe() has to run after the facade is owned by a shared pointer, because
    // weak_from_this() gives an empty pointer inside the constructor and every subscription
    // captures it.
    auto facade = std::make_shared<Vexilo>(Token{});
    facade->subscribe();
    return facade;
}

Vexilo::Vexilo(Token)
    : badgeStore_(std::make_shared<DockBadgeStore>()),
      badgeQueue_("com.vexilo.badge", rt::QoS::userInitiated),
      tracker_(WindowTracker::create()) {
    // Seeds the field from the tracker, so frontmostApplication() has a value before the first
    // activation event arrives.
    setFrontmostApplication(tracker_->frontmostApplication());
}

Vexilo::~Vexilo() {
    // Pending time-outs and the wake cooldown are cancelled, and the poll timer is invalidated, so
    // the main run loop stops firing it once the facade is gone.
    for (auto& [pid, work] : launchTimeoutWork_) work.cancel();
    if (wakeCooldownWork_) wakeCooldownWork_->cancel();
    if (badgePollTimer_) platform::cf::CFRunLoopTimerInvalidate(badgePollTimer_);
}

void Vexilo::subscribe() {
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    // Process events are handled on the delivering thread without a hop. The weak capture keeps
    // the subscription from keeping the facade alive.
    auto processes = tracker_->processEvents().subscribe([weak](const ProcessEvent& event) {
        if (auto self = weak.lock()) self->handleProcessEvent(event);
    });
    // Re-delivered through the main queue, in arrival order.
    auto windows = tracker_->events().subscribe([weak](const WindowEvent& event) {
        // Skips queuing once the facade is gone. The lock inside the block still covers a facade
        // that dies between queuing and running.
        if (weak.expired()) return;
        rt::mainQueue().async([weak, event] {
            if (auto self = weak.lock()) self->handleWindowEvent(event);
        });
    });
    auto& center = appkit::NSWorkspace::shared().notificationCenter();
    // Every wake goes to handleWake, which does nothing unless badge polling is on.
    auto token = center.addObserverForName(std::string(appkit::NSWorkspaceDidWakeNotification),
                                           nullptr, std::nullopt,
                                           [weak](const platform::foundation::NSNotification&) {
                                               if (auto self = weak.lock()) self->handleWake();
                                           });
    // Wraps the observer token in a Subscription whose closure removes the observer, so all three
    // registrations are held and released the same way in cancellables_.
    auto wake = rt::Subscription([&center, token] { center.removeObserver(token); });
    // Each append is its own mutation, so observers of cancellableCount hear three announcements,
    // and a fresh facade ends at 3.
    for (auto* subscription : {&processes, &windows, &wake}) {
        registrar_.withMutation(cancellablesProperty,
                                [&] { cancellables_.push_back(std::move(*subscription)); });
    }
}

// Observed fields.

bool Vexilo::headless() const {
    registrar_.access(headlessProperty);
    return headless_;
}

void Vexilo::setHeadless(bool headless) {
    // Only a real change announces. The three downstream flags below are still written on every
    // call, repeats included.
    if (headless_ != headless) {
        registrar_.withMutation(headlessProperty, [&] { headless_ = headless; });
    }
    setLibraryHeadless(headless);
    tracker_->setHeadless(headless);
    tracker_->setScreenshotHeadless(headless);
}

Vexilo::Application Vexilo::frontmostApplication() const {
    registrar_.access(frontmostApplicationProperty);
    return frontmostApplication_;
}

// Stores the value; observers hear of it only when it differs from the one held.
template <class T, class Equal>
void Vexilo::assignObserved(T& field, T value, Property property, Equal equal) {
    // When the values compare equal, the new value is still stored, silently. For example, a
    // different reference to the same application replaces the held one without notifying anyone.
    if (equal(field, value)) {
        field = std::move(value);
        return;
    }
    registrar_.withMutation(property, [&] { field = std::move(value); });
}

void Vexilo::setFrontmostApplication(Application application) {
    assignObserved(frontmostApplication_, std::move(application), frontmostApplicationProperty,
                   sameApplication);
}

std::vector<Vexilo::Application> Vexilo::trackedApplications() const {
    registrar_.access(trackedApplicationsProperty);
    return trackedApplications_;
}

void Vexilo::setTrackedApplications(std::vector<Application> applications) {
    assignObserved(trackedApplications_, std::move(applications), trackedApplicationsProperty,
                   sameApplications);
}

std::vector<Vexilo::Application> Vexilo::launchingApplications() const {
    registrar_.access(launchingApplicationsProperty);
    return launchingApplications_;
}

// Removes every entry with this process identifier, so duplicates go too. It announces even when
// nothing matched, and each entry must be non-null because it is dereferenced.
void Vexilo::removeApplication(std::vector<Application>& list, Property property, pid_t pid) {
    registrar_.withMutation(property, [&] {
        std::erase_if(list, [pid](const Application& a) { return a->processIdentifier() == pid; });
    });
}

std::size_t Vexilo::cancellableCount() const {
    registrar_.access(cancellablesProperty);
    return cancellables_.size();
}

bool Vexilo::isBadgePolling() const {
    registrar_.access(badgePollTimerProperty);
    return badgePollTimer_ != nullptr;
}

bool Vexilo::badgeRefreshInFlight() const {
    registrar_.access(badgeRefreshInFlightProperty);
    return badgeRefreshInFlight_;
}

void Vexilo::setBadgeRefreshInFlight(bool inFlight) {
    // The early return keeps a repeated write silent, unlike setWakeCooldownWork, which announces
    // every write.
    if (badgeRefreshInFlight_ == inFlight) return;
    registrar_.withMutation(badgeRefreshInFlightProperty,
                            [&] { badgeRefreshInFlight_ = inFlight; });
}

bool Vexilo::hasWakeCooldownWork() const {
    registrar_.access(wakeCooldownWorkProperty);
    return wakeCooldownWork_.has_value();
}

void Vexilo::setWakeCooldownWork(std::optional<WorkItem> work) {
    registrar_.withMutation(wakeCooldownWorkProperty, [&] { wakeCooldownWork_ = std::move(work); });
}

bool Vexilo::hasLaunchTimeout(pid_t pid) const {
    registrar_.access(launchTimeoutWorkProperty);
    return launchTimeoutWork_.contains(pid);
}

std::size_t Vexilo::launchTimeoutCount() const {
    registrar_.access(launchTimeoutWorkProperty);
    return launchTimeoutWork_.size();
}

// Forwarded properties.

double Vexilo::previewCacheDuration() const {
    return tracker_->repository()->previewCacheDuration();
}

void Vexilo::setPreviewCacheDuration(double seconds) {
    tracker_->repository()->setPreviewCacheDuration(seconds);
}

std::unordered_set<pid_t> Vexilo::ignoredPIDs() const {
    return tracker_->repository()->ignoredPIDs();
}

void Vexilo::setIgnoredPIDs(std::unordered_set<pid_t> pids) {
    tracker_->repository()->setIgnoredPIDs(std::move(pids));
}

rt::Publisher<WindowEvent> Vexilo::events() const { return tracker_->events(); }

rt::Publisher<ProcessEvent> Vexilo::processEvents() const { return tracker_->processEvents(); }

PermissionState Vexilo::permissionState() const {
    return SystemPermissions::shared()->currentState();
}

bool Vexilo::loggingEnabled() { return Logger::isEnabled(); }

void Vexilo::setLoggingEnabled(bool enabled) { Logger::setEnabled(enabled); }

Vexilo::LogHandler Vexilo::logHandler() { return {}; }

void Vexilo::setLogHandler(LogHandler handler) {
    if (!handler) {
        Logger::setHandler({});
        return;
    }
    // Wraps the embedder's handler so it receives the level as Logger::rawValue's word. An empty
    // handler takes the branch above and clears the logger's handler instead of installing a
    // wrapper around nothing.
    Logger::setHandler([handler = std::move(handler)](Logger::Level level, std::string_view message,
                                                      std::optional<std::string_view> details) {
        handler(Logger::rawValue(level), message, details);
    });
}

// Lifecycle.

void Vexilo::start() { tracker_->startTracking(); }

void Vexilo::stop() {
    // Goes through the embedder's stop path, which advances the stop generation, so a wake
    // recovery still under way will not turn polling back on.
    stopBadgePolling();
    tracker_->stopTracking();
}

// Queries.

Task<Vexilo::Records> Vexilo::windowsFor(Application application) {
    // The application must be non-null, because it is dereferenced here.
    return windowsForPID(application->processIdentifier());
}

Task<Vexilo::Records> Vexilo::windowsForPID(pid_t pid) {
    // Copying the repository pointer into the closure means the main-queue body never touches the
    // facade itself.
    auto repository = tracker_->repository();
    return onMain([repository, pid] {
        return repository->windowsForPID(pid, WindowRepository::Order::newestFirst);
    });
}

Task<Vexilo::Records> Vexilo::windowsForBundleID(std::string bundleID) {
    auto repository = tracker_->repository();
    return onMain([repository, bundleID = std::move(bundleID)] {
        return repository->windowsForBundleID(bundleID, WindowRepository::Order::newestFirst);
    });
}

Task<Vexilo::Records> Vexilo::allWindows() {
    auto repository = tracker_->repository();
    return onMain([repository] { return repository->allWindows(); });
}

Task<std::optional<CapturedWindow>> Vexilo::windowWithID(platform::cg::CGWindowID id) {
    auto repository = tracker_->repository();
    return onMain([repository, id] { return repository->windowWithID(id); });
}

Task<void> Vexilo::refreshPreviewsFor(Application application) {
    // Each step is a named task first: a temporary holding a reference-counted capture inside
    // a co_await expression is destroyed twice by g++ 12.
    auto readTracker = onMain([self = shared_from_this()] { return self->tracker_; });
    // tracker_ is a main-thread field, so it is read through a main-queue hop.
    auto tracker = co_await std::move(readTracker);
    // The pass runs on the shared executor, away from the main thread.
    auto pass =
        rt::spawn(rt::globalExecutor(), tracker->capturePreviews(application->processIdentifier()));
    (void)co_await pass;
    // This task completes only after the main queue has run a block queued after the pass
    // finished.
    auto backOnMain = onMain([] { return true; });
    (void)co_await std::move(backOnMain);
}

Task<void> Vexilo::performFullScan() {
    auto readTracker = onMain([self = shared_from_this()] { return self->tracker_; });
    auto tracker = co_await std::move(readTracker);
    // Unlike refreshPreviewsFor, the scan is awaited directly instead of being spawned onto the
    // global executor.
    auto scan = tracker->performFullScan();
    co_await std::move(scan);
}

// States.

std::shared_ptr<AppWindowState> Vexilo::appStateFor(pid_t pid) {
    // operator[] inserts a null entry for an unseen pid, and the next line fills it. Each pid
    // therefore keeps one state, which every caller shares.
    auto& state = appStates_[pid];
    if (!state) state = std::make_shared<AppWindowState>(pid, tracker_->repository(), badgeStore_);
    return state;
}

std::shared_ptr<AppWindowState> Vexilo::appStateFor(const Application& application) {
    return appStateFor(application->processIdentifier());
}

bool Vexilo::hasAppState(pid_t pid) const { return appStates_.contains(pid); }

void Vexilo::bumpState(pid_t pid) {
    // Only pids that already have a state are bumped; no state is created here.
    if (auto it = appStates_.find(pid); it != appStates_.end()) it->second->bumpWindowVersion();
}

void Vexilo::bumpEveryState() {
    for (auto& [pid, state] : appStates_) state->bumpWindowVersion();
}

// The order follows the unordered map, so it is unspecified.
std::vector<pid_t> Vexilo::statePIDs() const {
    std::vector<pid_t> pids;
    for (const auto& [pid, state] : appStates_) pids.push_back(pid);
    return pids;
}

// Process and window events.

void Vexilo::handleProcessEvent(const ProcessEvent& event) {
    const pid_t pid = event.pid();
    switch (event.kind()) {
        case ProcessEvent::Kind::applicationWillLaunch:
            // A repeated announcement appends another copy. Later removal by pid clears every
            // copy, and scheduleLaunchTimeout restarts the clock.
            registrar_.withMutation(launchingApplicationsProperty,
                                    [&] { launchingApplications_.push_back(event.application()); });
            scheduleLaunchTimeout(pid);
            break;
        case ProcessEvent::Kind::applicationLaunched:
            // The entry is ensured before the list is read, so the new process can appear in it.
            // The Dock cache is dropped so the next badge read does not use cached Dock state.
            tracker_->repository()->ensureEntry(pid);
            setTrackedApplications(tracker_->repository()->trackedRegularApplications());
            badgeStore_->invalidateDockCache();
            break;
        case ProcessEvent::Kind::applicationTerminated:
            forgetProcess(pid);
            break;
        case ProcessEvent::Kind::applicationActivated:
            // The frontmost application is taken from the tracker, not from the event, and the
            // badge of that new frontmost application is refreshed.
            setFrontmostApplication(tracker_->frontmostApplication());
            if (frontmostApplication_) refreshBadge(frontmostApplication_->processIdentifier());
            break;
        case ProcessEvent::Kind::applicationDeactivated:
            // Refreshes the badge of the application losing focus and advances its window version.
            refreshBadge(pid);
            bumpState(pid);
            break;
        case ProcessEvent::Kind::spaceChanged:
            break;
    }
}

void Vexilo::handleWindowEvent(const WindowEvent& event) {
    // A window appearing ends the launch: the time-out is cancelled and the pid leaves the
    // launching list before the tracked list is re-read.
    if (const auto* appeared = std::get_if<WindowAppeared>(&event)) {
        const pid_t pid = appeared->window.ownerPID();
        cancelLaunchTimeout(pid);
        removeApplication(launchingApplications_, launchingApplicationsProperty, pid);
        setTrackedApplications(tracker_->repository()->trackedRegularApplications());
        windowsChanged(pid);
    } else if (const auto* gone = std::get_if<WindowDisappeared>(&event)) {
        // The vanished window may already be missing from the repository, in which case
        // windowIDChanged falls back to bumping every state.
        setTrackedApplications(tracker_->repository()->trackedRegularApplications());
        windowIDChanged(gone->id);
    } else if (const auto* changed = std::get_if<WindowChanged>(&event)) {
        windowsChanged(changed->window.ownerPID());
    } else if (const auto* preview = std::get_if<PreviewCaptured>(&event)) {
        windowIDChanged(preview->id);
    } else {
        // Any other kind of window event triggers a full badge refresh.
        refreshAllBadges();
    }
}

// The state is advanced rather than erased, so anyone holding it sees new badge and window
// versions.
void Vexilo::forgetProcess(pid_t pid) {
    cancelLaunchTimeout(pid);
    removeApplication(launchingApplications_, launchingApplicationsProperty, pid);
    removeApplication(trackedApplications_, trackedApplicationsProperty, pid);
    badgeStore_->removeBadge(pid);
    badgeStore_->invalidateDockCache();
    if (auto it = appStates_.find(pid); it != appStates_.end()) {
        it->second->bumpBadgeVersion();
        it->second->bumpWindowVersion();
    }
}

void Vexilo::windowsChanged(pid_t pid) {
    refreshBadge(pid);
    bumpState(pid);
}

void Vexilo::windowIDChanged(platform::cg::CGWindowID id) {
    // For a known window, only its owner's badge and state are updated. For an id the repository
    // no longer holds, the owner cannot be found, so every state advances.
    if (auto window = tracker_->repository()->windowWithID(id)) {
        windowsChanged(window->ownerPID());
    } else {
        bumpEveryState();
    }
}

// Launch time-outs.

void Vexilo::scheduleLaunchTimeout(pid_t pid) {
    const std::weak_ptr<Vexilo> weak = weak_from_this();
    registrar_.withMutation(launchTimeoutWorkProperty, [&] {
        // A repeated announcement cancels the earlier item, so only the latest one fires. For
        // example, announcements at 0 s and 10 s make the entry leave at 40 s.
        if (auto it = launchTimeoutWork_.find(pid); it != launchTimeoutWork_.end()) {
            it->second.cancel();
        }
        launchTimeoutWork_.insert_or_assign(pid,
                                            rt::mainQueue().asyncAfter(kLaunchTimeout, [weak, pid] {
                                                if (auto self = weak.lock())
                                                    self->launchTimedOut(pid);
                                            }));
    });
}

void Vexilo::cancelLaunchTimeout(pid_t pid) {
    registrar_.withMutation(launchTimeoutWorkProperty, [&] {
        // An unknown pid changes nothing, but observers are still notified because the whole
        // lookup runs inside the mutation.
        if (auto it = launchTimeoutWork_.find(pid); it != launchTimeoutWork_.end()) {
            it->second.cancel();
            launchTimeoutWork_.erase(it);
        }
    });
}

void Vexilo::launchTimedOut(pid_t pid) {
    // The item has already fired, so it is erased without being cancelled.
    registrar_.withMutation(launchTimeoutWorkProperty, [&] { launchTimeoutWork_.erase(pid); });
    removeApplication(launchingApplications_, launchingApplicationsProperty, pid);
}

}  // namespace vexilo
