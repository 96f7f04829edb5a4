// The kernel's announcements (Announcement.h): gathered under its lock, delivered after it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/appkit/NSWorkspace.h"
#include "platform/ax/AXConstants.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"
#include "sim/Announcement.h"
#include "sim/Kernel.h"

namespace sim {

namespace ax = platform::ax;
namespace appkit = platform::appkit;
namespace foundation = platform::foundation;

namespace {

// Delivers each announcement at once on the calling thread: an accessibility one reaches its
// observer only while that observer still exists, and a workspace one is posted to the shared
// workspace notification centre with no object. Names and user info are moved out, so the batch is
// spent afterwards.
void deliverNow(std::vector<Announcement>& announcements) {
    for (auto& announcement : announcements) {
        if (auto* a = std::get_if<AXAnnouncement>(&announcement)) {
            if (auto observer = a->observer.lock()) {
                observer->post(a->element, std::move(a->name), a->refcon);
            }
            continue;
        }
        // Anything that is not an accessibility announcement is read as a workspace one.
        auto& w = std::get<WorkspaceAnnouncement>(announcement);
        appkit::NSWorkspace::shared().notificationCenter().postNotification(
            foundation::NSNotification(std::move(w.name), nullptr, std::move(w.userInfo)));
    }
}

}  // namespace

// Held through a shared pointer so that a delayed job can keep a weak one and find out whether the
// queue is already gone.
struct AnnouncementQueue::State {
    std::mutex mutex;
    // Guarded by mutex: the queue (made at the first delayed announcement), the delayed
    // deliveries not yet begun by their number, and whether the machine is gone.
    std::optional<platform::runtime::SerialQueue> queue;
    std::map<std::uint64_t, platform::runtime::WorkItem> pending;
    std::uint64_t next = 0;
    bool closed = false;
};

AnnouncementQueue::AnnouncementQueue() : state_(std::make_shared<State>()) {}

// Marks the state closed, so a job that runs later returns without delivering, then takes every
// pending item out under the lock.
AnnouncementQueue::~AnnouncementQueue() {
    std::map<std::uint64_t, platform::runtime::WorkItem> pending;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        pending.swap(state_->pending);
    }
    // Outside the lock: a cancelled item's job, with the announcements it holds, goes at once.
    for (auto& [number, item] : pending) item.cancel();
}

// An empty batch does nothing. A zero or negative latency, or no installed runtime, delivers at
// once. Otherwise each batch becomes one job on a serial queue, so batches from successive changes
// arrive in order. After closing, batches are dropped.
void AnnouncementQueue::deliver(std::vector<Announcement> announcements,
                                std::chrono::nanoseconds latency) {
    if (announcements.empty()) return;
    if (latency <= std::chrono::nanoseconds::zero() || !platform::runtime::installedRuntime()) {
        deliverNow(announcements);
        return;
    }
    // Under the lock, so that the item is in `pending` before its job can look for it.
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return;
    if (!state_->queue) state_->queue.emplace("sim.announcements");
    // Numbers the job's entry in `pending`: the first delayed batch gets 0, the next 1, and so on.
    const std::uint64_t number = state_->next++;
    auto job = [weak = std::weak_ptr<State>(state_), number,
                announcements = std::move(announcements)]() mutable {
        const auto state = weak.lock();
        if (!state) return;
        {
            std::lock_guard lock(state->mutex);
            if (state->closed) return;
            // The job removes its own entry before delivering, so the destructor never cancels an
            // item that is already running. Delivery then runs outside the queue's lock.
            state->pending.erase(number);
        }
        deliverNow(announcements);
    };
    state_->pending.emplace(number, state_->queue->asyncAfter(latency, std::move(job)));
}

// The kernel's side.

void Kernel::flushAnnouncements() {
    // Takes the outbox and the latency under the kernel's lock, then delivers with no lock held.
    // This lets observers call back into the kernel; ChangeLock calls this only after it unlocks.
    std::vector<Announcement> out;
    std::chrono::nanoseconds latency{0};
    {
        std::lock_guard lock(mutex_);
        out.swap(announcements_.outbox);
        latency = announcements_.latency;
    }
    delayed_.deliver(std::move(out), latency);
}

namespace {

// Whether the next announcement named `name` is one to lose (and counts it).
bool consumeDrop(AnnouncementState& state, std::string_view name) {
    // For example, after dropAnnouncementsLocked("X", 2), the first two "X" announcements answer
    // true and the entry is erased at zero. The third answers false.
    auto it = state.drops.find(name);
    if (it == state.drops.end() || it->second <= 0) return false;
    if (--it->second == 0) state.drops.erase(it);
    return true;
}

}  // namespace

void Kernel::announceAXLocked(pid_t pid, std::uint64_t objectID, std::string_view name) {
    // A drop is counted even when no registration matches. The element is made once and shared by
    // all matching registrations. A registration on the application object receives every object's
    // announcement of that process.
    if (announcements_.silent || consumeDrop(announcements_, name)) return;
    ax::AXUIElementRef element;
    for (const Registration& r : registrations_) {
        if (r.pid != pid || r.notification != name) continue;
        if (r.objectID != ax::AXUIElement::kApplicationObjectID && r.objectID != objectID) continue;
        if (!element) element = ax::AXUIElement::make(pid, objectID);
        announcements_.outbox.push_back(
            AXAnnouncement{r.observer, element, std::string(name), r.refcon});
    }
}

void Kernel::announceWorkspaceLocked(std::string_view name) {
    announceWorkspaceLocked(name, nullptr);
}

void Kernel::announceWorkspaceLocked(std::string_view name, const ProcessState* process) {
    if (announcements_.silent || consumeDrop(announcements_, name)) return;
    // With a process, the user info carries a running-application record made from its current
    // state under the application key; without one, there is no user info.
    WorkspaceAnnouncement announcement{std::string(name), std::nullopt};
    if (process) {
        const ProcessState& p = *process;
        appkit::NSRunningApplicationRef application =
            std::make_shared<const appkit::NSRunningApplication>(
                appkit::NSRunningApplication::Token{}, p.pid, p.bundleID, p.name, p.policy);
        announcement.userInfo = foundation::NSUserInfo{
            {std::string(appkit::NSWorkspaceApplicationKey), std::move(application)}};
    }
    announcements_.outbox.push_back(std::move(announcement));
}

void Kernel::setHiddenLocked(pid_t pid, bool hidden) {
    if (Process* p = findProcess(pid)) setHiddenLocked(*p, hidden);
}

void Kernel::setHiddenLocked(Process& process, bool hidden) {
    // An unchanged value takes no new stamp and announces nothing.
    if (process.state.hidden == hidden) return;
    process.state.hidden = hidden;
    applicationsRevision_ = ++revisions_;
    announceAXLocked(
        process.state.pid, ax::AXUIElement::kApplicationObjectID,
        hidden ? ax::kAXApplicationHiddenNotification : ax::kAXApplicationShownNotification);
}

void Kernel::activateLocked(pid_t pid) {
    Process* next = findProcess(pid);
    // Nothing happens for an unknown process or the current frontmost one. Otherwise the old
    // frontmost's deactivation is announced before the new one's activation.
    if (!next || frontmost_ == pid) return;
    if (frontmost_) {
        announceWorkspaceLocked(appkit::NSWorkspaceDidDeactivateApplicationNotification,
                                processLocked(*frontmost_));
    }
    frontmost_ = pid;
    announceWorkspaceLocked(appkit::NSWorkspaceDidActivateApplicationNotification, &next->state);
}

void Kernel::postLocked(Announcement announcement) {
    // Silence applies here, but the drop counts do not.
    if (!announcements_.silent) announcements_.outbox.push_back(std::move(announcement));
}

void Kernel::dropAnnouncementsLocked(std::string_view name, int count) {
    // Counts add up: dropping 2 and then 3 loses the next 5. A count of zero or less is ignored.
    if (count > 0) announcements_.drops[std::string(name)] += count;
}

void Kernel::setAnnouncementLatencyLocked(Duration latency) {
    // A negative latency becomes 0, which delivers at once.
    announcements_.latency = std::max(latency, Duration{0});
}

}  // namespace sim
