// The announcements the simulated machine makes of its changes, the way the platform does:
// accessibility notifications to the observers registered on a process (as callouts through
// each observer's run-loop source, so they arrive on the main run loop in the modes it is added
// for) and workspace notifications on NSWorkspace's notification centre (delivered on the
// observers' queues). A change gathers its announcements in the kernel's outbox under its lock;
// they are delivered after the lock is released (Kernel::ChangeLock), never from inside it,
// after the notification latency when one is set. What is announced, and the faults, are the
// announcements area's (announcements/Announcements.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/ax/AXObserver.h"
#include "platform/ax/AXUIElement.h"
#include "platform/foundation/NSNotification.h"

namespace sim {

struct AXAnnouncement {
    std::weak_ptr<const platform::ax::AXObserver> observer;
    platform::ax::AXUIElementRef element;
    std::string name;
    void* refcon = nullptr;
};

struct WorkspaceAnnouncement {
    std::string name;
    std::optional<platform::foundation::NSUserInfo> userInfo;
};

using Announcement = std::variant<AXAnnouncement, WorkspaceAnnouncement>;

// The kernel's announcement state, guarded by the kernel's lock.
struct AnnouncementState {
    std::vector<Announcement> outbox;  // gathered by the change under way
    std::map<std::string, int, std::less<>> drops;
    std::chrono::nanoseconds latency{0};
    bool silent = false;  // set while a silent verb runs under the lock
};

// Delivers gathered announcements, in order, now or after `latency`.
void deliverAnnouncements(std::vector<Announcement> announcements,
                          std::chrono::nanoseconds latency);

}  // namespace sim
