/*
 * Reports which regular applications launch, terminate, activate or deactivate, and when the
 * active Space changes, as ProcessEvent values sent synchronously on the main thread. make builds
 * the watcher inside a shared_ptr and only then runs start. start records the running regular
 * process ids, registers one workspace observer per notice and adds a before-waiting observer to
 * the main run loop. Notifications go through handle, which updates knownPIDs_ and
 * frontmostApplication_. The run-loop observer calls tick, which throttles itself and, when the
 * total application count has moved, calls reconcile to report the differences between knownPIDs_
 * and the running regular applications.
 */
#include "vexilo/tracking/ProcessWatcher.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <utility>

#include "platform/appkit/NSWorkspace.h"

namespace vexilo {

namespace appkit = platform::appkit;
namespace cf = platform::cf;
namespace foundation = platform::foundation;

namespace {

// Minimum gap between two counts in tick. With the last count at 0 s, a tick at 0.4 s returns at
// once and a tick at 1.2 s counts again.
constexpr auto kReconcileThrottle = std::chrono::seconds(1);

bool isRegular(const ProcessWatcher::Application& application) {
    return application->activationPolicy() == appkit::NSApplicationActivationPolicyRegular;
}

}  // namespace

std::string_view toString(ProcessEvent::Kind kind) {
    switch (kind) {
        case ProcessEvent::Kind::applicationWillLaunch:
            return "applicationWillLaunch";
        case ProcessEvent::Kind::applicationLaunched:
            return "applicationLaunched";
        case ProcessEvent::Kind::applicationTerminated:
            return "applicationTerminated";
        case ProcessEvent::Kind::applicationActivated:
            return "applicationActivated";
        case ProcessEvent::Kind::applicationDeactivated:
            return "applicationDeactivated";
        case ProcessEvent::Kind::spaceChanged:
            return "spaceChanged";
    }
    return "unknown";
}

// The frontmost application is taken whatever its activation policy; after this, only regular
// activations replace it.
ProcessWatcher::ProcessWatcher(Token)
    : frontmostApplication_(appkit::NSWorkspace::shared().frontmostApplication()) {}

// start needs weak_from_this, which works only once a shared_ptr owns the object, so it cannot run
// in the constructor and runs here after make_shared.
std::shared_ptr<ProcessWatcher> ProcessWatcher::make() {
    auto watcher = std::make_shared<ProcessWatcher>(Token{});
    watcher->start();
    return watcher;
}

ProcessWatcher::~ProcessWatcher() { stop(); }

std::vector<ProcessWatcher::Application> ProcessWatcher::regularApplications() {
    std::vector<Application> regular;
    for (auto& application : appkit::NSWorkspace::shared().runningApplications()) {
        // The workspace's list is a temporary discarded after the loop, so each regular element is
        // moved out of it.
        if (isRegular(application)) regular.push_back(std::move(application));
    }
    return regular;
}

void ProcessWatcher::start() {
    // Cleared first, so a restart after stop forgets processes that ended while stopped. The ids
    // read now count as known and produce no launch events.
    knownPIDs_.clear();
    for (const auto& application : regularApplications()) {
        knownPIDs_.insert(application->processIdentifier());
    }

    static constexpr std::array<std::pair<std::string_view, Notice>, 6> kObserved = {{
        {appkit::NSWorkspaceWillLaunchApplicationNotification, Notice::willLaunch},
        {appkit::NSWorkspaceDidLaunchApplicationNotification, Notice::didLaunch},
        {appkit::NSWorkspaceDidTerminateApplicationNotification, Notice::didTerminate},
        {appkit::NSWorkspaceDidActivateApplicationNotification, Notice::didActivate},
        {appkit::NSWorkspaceDidDeactivateApplicationNotification, Notice::didDeactivate},
        {appkit::NSWorkspaceActiveSpaceDidChangeNotification, Notice::space},
    }};
    foundation::NSNotificationCenter& center = appkit::NSWorkspace::shared().notificationCenter();
    // Each callback captures this weak pointer rather than the watcher, so neither the
    // notification center nor the run loop keeps it alive.
    const std::weak_ptr<ProcessWatcher> weak = weak_from_this();
    for (const auto& [name, notice] : kObserved) {
        auto onNotification = [weak, notice](const foundation::NSNotification& notification) {
            if (auto self = weak.lock()) self->handle(notice, notification);
        };
        // stop removes exactly these tokens. A non-empty list is also what marks the watcher as
        // started for startIfNeeded.
        observations_.push_back(center.addObserverForName(std::string(name), nullptr,
                                                          foundation::NSOperationQueue::mainQueue(),
                                                          std::move(onNotification)));
    }

    // The baseline counts all running applications, not only regular ones, because tick compares
    // it against the same unfiltered count.
    lastSeenCount_ =
        static_cast<std::int64_t>(appkit::NSWorkspace::shared().runningApplications().size());
    lastReconcileTime_ = platform::runtime::now();

    auto onBeforeWaiting = [weak](const cf::CFRunLoopObserverRef&, cf::CFRunLoopActivity) {
        if (auto self = weak.lock()) self->tick();
    };
    // A repeating observer that fires each time the main run loop is about to sleep. It is added
    // in the common modes, so it runs in every mode of that set, not only the default one.
    runLoopObserver_ = cf::CFRunLoopObserverCreateWithHandler(cf::kCFRunLoopBeforeWaiting, true, 0,
                                                              std::move(onBeforeWaiting));
    cf::CFRunLoopAddObserver(cf::CFRunLoopGetMain(), runLoopObserver_, cf::kCFRunLoopCommonModes);
}

// A second call finds no tokens and a null observer, so it does nothing. knownPIDs_,
// lastSeenCount_ and frontmostApplication_ keep their values.
void ProcessWatcher::stop() {
    foundation::NSNotificationCenter& center = appkit::NSWorkspace::shared().notificationCenter();
    for (const auto& token : observations_) center.removeObserver(token);
    observations_.clear();
    if (runLoopObserver_) {
        cf::CFRunLoopRemoveObserver(cf::CFRunLoopGetMain(), runLoopObserver_,
                                    cf::kCFRunLoopCommonModes);
        runLoopObserver_.reset();
    }
}

void ProcessWatcher::startIfNeeded() {
    if (observations_.empty()) start();
}

void ProcessWatcher::handle(Notice notice, const foundation::NSNotification& notification) {
    // A Space change carries no application, so it is sent before the user-info lookup that would
    // otherwise drop it.
    if (notice == Notice::space) return send(ProcessEvent::spaceChanged());
    // A notification without a running application under the key is dropped silently.
    const Application* found =
        notification.userInfoValue<Application>(appkit::NSWorkspaceApplicationKey);
    if (!found || !*found) return;
    const Application& application = *found;
    switch (notice) {
        case Notice::willLaunch:
            if (isRegular(application)) send(ProcessEvent::applicationWillLaunch(application));
            return;
        case Notice::didLaunch:
            if (!isRegular(application)) return;
            knownPIDs_.insert(application->processIdentifier());
            return send(ProcessEvent::applicationLaunched(application));
        case Notice::didTerminate:
            // Terminations are not filtered by policy. The pid is erased (a no-op when unknown),
            // and an event with the pid alone is sent for any application.
            knownPIDs_.erase(application->processIdentifier());
            return send(ProcessEvent::applicationTerminated(application->processIdentifier()));
        case Notice::didActivate:
            if (!isRegular(application)) return;
            frontmostApplication_ = application;
            return send(ProcessEvent::applicationActivated(application));
        case Notice::didDeactivate:
            if (isRegular(application)) send(ProcessEvent::applicationDeactivated(application));
            return;
        case Notice::space:
            return;
    }
}

// Each time the main run loop is about to wait: at most once a second, count the running
// applications, and compare the lists only when the count moved.
void ProcessWatcher::tick() {
    const platform::runtime::Instant current = platform::runtime::now();
    if (current - lastReconcileTime_ < kReconcileThrottle) return;
    // The time is stored before counting, so a tick whose count turns out unchanged still restarts
    // the one-second wait.
    lastReconcileTime_ = current;
    const auto count =
        static_cast<std::int64_t>(appkit::NSWorkspace::shared().runningApplications().size());
    // Only a change in the total triggers reconcile. A launch and a termination within the same
    // interval leave the count equal, so they are left to the notifications.
    if (count == lastSeenCount_) return;
    lastSeenCount_ = count;
    reconcile();
}

void ProcessWatcher::reconcile() {
    const std::vector<Application> current = regularApplications();
    std::set<pid_t> currentPIDs;
    for (const auto& application : current) currentPIDs.insert(application->processIdentifier());
    std::set<pid_t> terminated;
    // Both sets are ordered, as set_difference requires. For example, known {10, 20, 30} and
    // current {20, 30, 40} give terminated {10}.
    std::ranges::set_difference(knownPIDs_, currentPIDs,
                                std::inserter(terminated, terminated.end()));
    std::vector<Application> launched;
    for (const auto& application : current) {
        if (!knownPIDs_.contains(application->processIdentifier())) launched.push_back(application);
    }
    // When only non-regular applications came or went, knownPIDs_ stays as it was.
    if (launched.empty() && terminated.empty()) return;
    knownPIDs_ = std::move(currentPIDs);
    for (const auto& application : launched) send(ProcessEvent::applicationLaunched(application));
    // Launches are sent first, in the workspace's order; terminations follow, by pid only, in
    // ascending order.
    for (pid_t pid : terminated) send(ProcessEvent::applicationTerminated(pid));
}

}  // namespace vexilo
