/*
 * Gathers the World's announcements while its lock is held and delivers them after it is released.
 * flushAnnouncements swaps the outbox out under the mutex and passes it, with the set latency, to
 * deliverAnnouncements. That function posts each entry at once, or later as one job on a single
 * process-wide serial queue. The announce helpers drop everything while a silent verb runs, and
 * they lose the next announcements of a name that dropNotifications has counted. The remaining
 * verbs queue raw announcements, simulate a sleep, and put a banner window in a Notification
 * Center process that is launched when first needed.
 */
#include "sim/SimAnnouncements.h"

#include <utility>

#include "platform/appkit/NSWorkspace.h"
#include "platform/ax/AXConstants.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"
#include "sim/World.h"

namespace sim {

namespace ax = platform::ax;
namespace appkit = platform::appkit;
namespace foundation = platform::foundation;

namespace {

// The bundle identifier by which launchNotificationCenter looks for a running Notification Center
// before it launches one.
constexpr std::string_view kNotificationCenterBundle = "com.apple.notificationcenterui";

// Posts entries in vector order and moves names and user info out of them, so the vector is spent
// afterwards. An accessibility entry whose observer has already been destroyed is skipped without
// error, because only a weak reference is kept.
void deliverNow(std::vector<Announcement>& announcements) {
    for (auto& announcement : announcements) {
        if (auto* a = std::get_if<AXAnnouncement>(&announcement)) {
            if (auto observer = a->observer.lock()) {
                observer->post(a->element, std::move(a->name), a->refcon);
            }
            continue;
        }
        // The variant has only these two alternatives, so an entry that is not an accessibility
        // one is a workspace one.
        auto& w = std::get<WorkspaceAnnouncement>(announcement);
        appkit::NSWorkspace::shared().notificationCenter().postNotification(
            foundation::NSNotification(std::move(w.name), nullptr, std::move(w.userInfo)));
    }
}

// Delayed announcements go through one serial queue, so they keep their order.
platform::runtime::SerialQueue& latencyQueue() {
    // Created on first use and never destroyed, so the queue stays valid for jobs scheduled at any
    // point in the program's life.
    static auto* queue = new platform::runtime::SerialQueue("sim.announcements");
    return *queue;
}

}  // namespace

void deliverAnnouncements(std::vector<Announcement> announcements,
                          std::chrono::nanoseconds latency) {
    if (announcements.empty()) return;
    // With no latency, or with no runtime installed to run the queue, every announcement is posted
    // on the calling thread before this returns.
    if (latency <= std::chrono::nanoseconds::zero() || !platform::runtime::installedRuntime()) {
        deliverNow(announcements);
        return;
    }
    // The whole batch moves into one job, so the batch keeps its internal order. Because the queue
    // is serial, batches sent with the same latency also run in the order they were sent.
    latencyQueue().asyncAfter(latency, [announcements = std::move(announcements)]() mutable {
        deliverNow(announcements);
    });
}

// The World's side.

void World::flushAnnouncements() {
    // Swapping under the lock leaves the outbox empty for the next change. Delivery then runs
    // without the mutex held, which matters because observers may call back into the World.
    std::vector<Announcement> out;
    std::chrono::nanoseconds latency{0};
    {
        std::lock_guard lock(mutex_);
        out.swap(announcements_.outbox);
        latency = announcements_.latency;
    }
    deliverAnnouncements(std::move(out), latency);
}

namespace {

// Whether the next announcement named `name` is one to lose (and counts it).
bool consumeDrop(AnnouncementState& state, std::string_view name) {
    // Counts down the drops left for the name and erases the entry when it reaches zero. For
    // example, after dropNotifications("AXWindowMoved", 2), the next two calls return true and the
    // third returns false.
    auto it = state.drops.find(name);
    if (it == state.drops.end() || it->second <= 0) return false;
    if (--it->second == 0) state.drops.erase(it);
    return true;
}

}  // namespace

void World::announceAXLocked(pid_t pid, std::uint64_t objectID, std::string_view name) {
    // A silenced or dropped name is lost before any registration is looked at, so one drop removes
    // the announcement for every observer of it.
    if (announcements_.silent || consumeDrop(announcements_, name)) return;
    ax::AXUIElementRef element;
    for (const Registration& r : registrations_) {
        if (r.pid != pid || r.notification != name) continue;
        // A registration on the application object receives the name for every object of that pid.
        // The element is made once, lazily, and shared by all matching registrations.
        if (r.objectID != ax::AXUIElement::kApplicationObjectID && r.objectID != objectID) continue;
        if (!element) element = ax::AXUIElement::make(pid, objectID);
        announcements_.outbox.push_back(
            AXAnnouncement{r.observer, element, std::string(name), r.refcon});
    }
}

void World::announceWorkspaceLocked(std::string_view name, const Process* process) {
    if (announcements_.silent || consumeDrop(announcements_, name)) return;
    // With no process, userInfo stays nullopt. With a process, it carries an NSRunningApplication
    // built from the process's state at the moment of the change.
    WorkspaceAnnouncement announcement{std::string(name), std::nullopt};
    if (process) {
        const ProcessState& p = process->state;
        appkit::NSRunningApplicationRef application =
            std::make_shared<const appkit::NSRunningApplication>(
                appkit::NSRunningApplication::Token{}, p.pid, p.bundleID, p.name, p.policy);
        announcement.userInfo = foundation::NSUserInfo{
            {std::string(appkit::NSWorkspaceApplicationKey), std::move(application)}};
    }
    announcements_.outbox.push_back(std::move(announcement));
}

void World::setHiddenLocked(Process& process, bool hidden) {
    // Nothing is announced when the state already matches, so hiding twice posts
    // AXApplicationHidden only once.
    if (process.state.hidden == hidden) return;
    process.state.hidden = hidden;
    announceAXLocked(
        process.state.pid, ax::AXUIElement::kApplicationObjectID,
        hidden ? ax::kAXApplicationHiddenNotification : ax::kAXApplicationShownNotification);
}

void World::activateLocked(pid_t pid) {
    Process* next = findProcess(pid);
    // An unknown pid, or activating the app that is already frontmost, changes nothing and
    // announces nothing.
    if (!next || frontmost_ == pid) return;
    // Deactivation of the previous frontmost app is queued before the activation, so observers see
    // them in that order. If that app can no longer be found, its announcement carries no
    // userInfo.
    if (frontmost_) {
        announceWorkspaceLocked(appkit::NSWorkspaceDidDeactivateApplicationNotification,
                                findProcess(*frontmost_));
    }
    frontmost_ = pid;
    announceWorkspaceLocked(appkit::NSWorkspaceDidActivateApplicationNotification, next);
}

// Verbs and knobs.

pid_t World::launchAppSilently(const AppSpec& request) {
    ChangeLock lock(*this);
    // The flag is cleared before the lock ends, so only announcements gathered during this launch
    // are suppressed.
    announcements_.silent = true;
    const pid_t pid = launchLocked(request);
    announcements_.silent = false;
    return pid;
}

void World::quitSilently(pid_t pid) {
    ChangeLock lock(*this);
    announcements_.silent = true;
    quitLocked(pid);
    announcements_.silent = false;
}

void World::dropNotifications(std::string_view name, int count) {
    std::lock_guard lock(mutex_);
    // Counts of zero or less are ignored. Counts for the same name add up, so two calls with 1
    // drop the next two announcements.
    if (count > 0) announcements_.drops[std::string(name)] += count;
}

void World::setNotificationLatency(Duration latency) {
    std::lock_guard lock(mutex_);
    // A negative latency is stored as zero, which means announcements are delivered immediately.
    announcements_.latency = std::max(latency, Duration{0});
}

void World::failObserverCreation(pid_t pid, bool fails) {
    std::lock_guard lock(mutex_);
    // The set makes repeated inserts, or erasing an absent pid, have no further effect.
    if (fails) {
        announcements_.failingObservers.insert(pid);
    } else {
        announcements_.failingObservers.erase(pid);
    }
}

void World::postRawAccessibilityNotification(pid_t pid, AXUIElementRef element,
                                             std::string_view name, RawContext context) {
    ChangeLock lock(*this);
    // A null element stands for the application element of the pid.
    if (!element) element = ax::AXUIElement::make(pid, ax::AXUIElement::kApplicationObjectID);
    std::set<std::uint64_t> reached;
    for (const Registration& r : registrations_) {
        // Each observer of the pid receives the notification once, whatever names or objects it
        // registered for. With registered context, the refcon is that of the first of its
        // registrations found.
        if (r.pid != pid || !reached.insert(r.observerID).second) continue;
        announcements_.outbox.push_back(
            AXAnnouncement{r.observer, element, std::string(name),
                           context == RawContext::registered ? r.refcon : nullptr});
    }
}

void World::postRawWorkspaceNotification(std::string_view name,
                                         std::optional<foundation::NSUserInfo> userInfo) {
    ChangeLock lock(*this);
    // Queued as given, without the silence flag or drop counts being consulted, and delivered once
    // the lock is released.
    announcements_.outbox.push_back(WorkspaceAnnouncement{std::string(name), std::move(userInfo)});
}

void World::sleepMachine(Duration duration, WakeOrder order) {
    {
        ChangeLock lock(*this);
        announceWorkspaceLocked(appkit::NSWorkspaceWillSleepNotification, nullptr);
        // The check order is sleep first, then did-wake, so in this mode observers receive
        // will-sleep followed directly by did-wake.
        if (order == WakeOrder::beforeDueTimers) {
            // Queued before the clocks move, so ahead of every timer that falls due meanwhile.
            announceWorkspaceLocked(appkit::NSWorkspaceDidWakeNotification, nullptr);
        }
    }
    // Blocks outside the lock so that timers falling due during the sleep can run. A negative
    // duration is treated as zero.
    platform::runtime::blockFor(std::max(duration, Duration{0}));
    if (order == WakeOrder::afterDueTimers) {
        ChangeLock lock(*this);
        announceWorkspaceLocked(appkit::NSWorkspaceDidWakeNotification, nullptr);
    }
}

// Returns the first process in launch order that has the Notification Center bundle. Otherwise it
// launches one as an accessory app.
pid_t World::launchNotificationCenter() {
    {
        std::lock_guard lock(mutex_);
        for (pid_t pid : launchOrder_) {
            if (processes_.at(pid).state.bundleID == kNotificationCenterBundle) return pid;
        }
    }
    AppSpec request;
    request.name = "Notification Center";
    request.bundleID = std::string(kNotificationCenterBundle);
    request.policy = platform::appkit::NSApplicationActivationPolicyAccessory;
    // launchApp takes the World's lock itself, which is why the search above releases the lock
    // first.
    return launchApp(request);
}

CGWindowID World::showBanner(std::string text) {
    const pid_t pid = launchNotificationCenter();
    WindowSpec banner;
    banner.title = std::move(text);
    // The banner always uses this fixed frame, 340 by 80 points at (1080, 40), with the dialog
    // subrole and no window buttons. It is an ordinary window of the Notification Center process.
    banner.frame = platform::cg::CGRectMake(1080, 40, 340, 80);
    banner.subrole = std::string(ax::kAXDialogSubrole);
    banner.closeButton = banner.minimizeButton = banner.zoomButton = false;
    return openWindow(pid, banner);
}

void World::dismissBanner(CGWindowID banner) { closeWindow(banner); }

}  // namespace sim
