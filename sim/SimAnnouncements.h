// How the simulated machine announces its changes, the way the platform does: accessibility
// notifications to the observers registered on a process (as callouts through each observer's
// run-loop source, so they arrive on the main run loop in the modes it is added for) and
// workspace notifications on NSWorkspace's notification centre (delivered on the observers'
// queues). A change gathers its announcements under the World's lock; they are delivered after
// the lock is released (Kernel::ChangeLock), never from inside it, after the notification latency
// when one is set. The verbs and knobs are the announcements area's
// (announcements/Announcements.h).
//
// What is announced: opening a window "AXWindowCreated" (the window as the element, to observers
// of its application); closing "AXUIElementDestroyed"; minimising and restoring
// "AXWindowMiniaturized" and "AXWindowDeminiaturized"; moving, resizing, zooming and retitling
// "AXWindowMoved", "AXWindowResized" and "AXTitleChanged"; raising "AXFocusedWindowChanged" and
// "AXMainWindowChanged"; hiding and showing the application "AXApplicationHidden" and
// "AXApplicationShown" — through the World's verbs and equally through the system's own
// accessibility writes and actions and workspace requests. A launch posts will-launch, then
// did-launch; a quit first sends one "AXUIElementDestroyed" per window, then did-terminate; an
// activation deactivates the previous frontmost application, then activates; putting a Space on
// screen posts the Space change; the machine's sleep posts will-sleep and did-wake (power/Power.h).
//
// Not simulated: notifications of elements inside a window (buttons), "AXCreated" and the
// other names outside the eleven that observers register, notifications on the distributed
// centre (it exists for the system to observe; nothing of the machine posts there yet), a
// failing observer creation changing an observer that already exists, a sleep on the real
// clock (the sleep blocks the calling thread there), and the order between
// accessibility callouts and workspace notifications beyond both being main-thread jobs in the
// order they were posted.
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

// Which context a raw accessibility notification carries.
enum class RawContext { registered, absent };
// Whether did-wake reaches its observers before or after the timers that fell due during the
// sleep.
enum class WakeOrder { beforeDueTimers, afterDueTimers };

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
