/*
 * Wraps kernel changes that skip or fake announcements. Silent launch and quit hold the change
 * lock and set the kernel's silent flag around the one change. Loss and latency are handed to the
 * kernel. Raw posts build announcements directly and post them under the change lock.
 */
#include "sim/announcements/Announcements.h"

#include <set>
#include <string>
#include <utility>

#include "platform/ax/AXUIElement.h"
#include "sim/Kernel.h"

namespace sim {

namespace ax = platform::ax;

pid_t Announcements::launchAppSilently(const AppDescription& request) {
    Kernel::ChangeLock lock(kernel_);
    // The flag is cleared before the lock is released, so only this launch is silent.
    kernel_.setSilentLocked(true);
    const pid_t pid = kernel_.launchLocked(request);
    kernel_.setSilentLocked(false);
    return pid;
}

void Announcements::quitSilently(pid_t pid) {
    Kernel::ChangeLock lock(kernel_);
    kernel_.setSilentLocked(true);
    kernel_.quitLocked(pid);
    kernel_.setSilentLocked(false);
}

void Announcements::dropNotifications(std::string_view name, int count) {
    auto lock = kernel_.lock();
    kernel_.dropAnnouncementsLocked(name, count);
}

void Announcements::setNotificationLatency(Duration latency) {
    auto lock = kernel_.lock();
    kernel_.setAnnouncementLatencyLocked(latency);
}

void Announcements::postRawAccessibilityNotification(pid_t pid, AXUIElementRef element,
                                                     std::string_view name, RawContext context) {
    Kernel::ChangeLock lock(kernel_);
    if (!element) element = ax::AXUIElement::make(pid, ax::AXUIElement::kApplicationObjectID);
    // Observer ids already posted to. An observer registered on the process several times gets the
    // name once, with the refcon of its first registration in the kernel's list.
    std::set<std::uint64_t> reached;
    for (const Registration& r : kernel_.registrationsLocked()) {
        if (r.pid != pid || !reached.insert(r.observerID).second) continue;
        kernel_.postLocked(AXAnnouncement{r.observer, element, std::string(name),
                                          context == RawContext::registered ? r.refcon : nullptr});
    }
}

void Announcements::postRawWorkspaceNotification(
    std::string_view name, std::optional<platform::foundation::NSUserInfo> userInfo) {
    Kernel::ChangeLock lock(kernel_);
    kernel_.postLocked(WorkspaceAnnouncement{std::string(name), std::move(userInfo)});
}

}  // namespace sim
