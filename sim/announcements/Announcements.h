// The announcement faults of the simulated machine and the announcements no change makes: the
// machine announces its changes itself (SimAnnouncements.h); this area loses some of them, delays
// all of them, makes changes without them, and posts raw ones that no change would, so that a
// missing key, a value of the wrong type or a name outside the table reaches the observers.
//
// Not simulated: a latency of each announcement of its own, and losing an announcement of the
// distributed centre (those are the session's, session/Session.h).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "platform/ax/AXUIElement.h"
#include "platform/foundation/NSNotification.h"
#include "sim/Records.h"
#include "sim/SimAnnouncements.h"

namespace sim {

class Kernel;

class Announcements {
  public:
    explicit Announcements(Kernel& kernel) : kernel_(kernel) {}
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    pid_t launchAppSilently(const AppDescription& request);  // no will-launch, no did-launch
    void quitSilently(pid_t pid);                     // no destroyed burst, no did-terminate
    // The next `count` announcements named `name` (a workspace or accessibility notification)
    // are lost.
    void dropNotifications(std::string_view name, int count = 1);
    // Every announcement is delivered this much later (virtual time under the deterministic
    // runtime), in order.
    void setNotificationLatency(Duration latency);
    // `name` (any name, also one outside the accessibility table) to every observer registered
    // on the process, with `element` (null: the application element) and the context of the
    // observer's first registration, or no context.
    void postRawAccessibilityNotification(pid_t pid, AXUIElementRef element, std::string_view name,
                                          RawContext context = RawContext::registered);
    // `name` on the workspace's notification centre with this user info (absent: none).
    void postRawWorkspaceNotification(std::string_view name,
                                      std::optional<platform::foundation::NSUserInfo> userInfo);

  private:
    Kernel& kernel_;
};

}  // namespace sim
