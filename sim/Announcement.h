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

// Where one machine's announcements go out: at once, or after the latency through a serial
// queue of the machine's own, so that they keep their order. The queue is made on the runtime
// installed at the first delayed announcement (and attaches afresh to a later one). Taken apart
// with its machine, it drops what is still to come: a delayed announcement of a machine that is
// gone reaches nobody, and never the machine that comes next. (A delivery that a real thread has
// already begun when the machine goes still ends; fixtures stop their threads before that.)
class AnnouncementQueue {
  public:
    AnnouncementQueue();
    ~AnnouncementQueue();
    AnnouncementQueue(const AnnouncementQueue&) = delete;
    AnnouncementQueue& operator=(const AnnouncementQueue&) = delete;

    // Delivers `announcements`, in order, now (also when no runtime is installed) or after
    // `latency`. Call it without the kernel's lock.
    void deliver(std::vector<Announcement> announcements, std::chrono::nanoseconds latency);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace sim
