// The announcements of the simulated machine: the kernel announces its changes itself
// (Announcement.h); this area loses some of them, delays all of them, makes changes without them,
// and posts raw ones that no change would, so that a missing key, a value of the wrong type or a
// name outside the table reaches the observers.
//
// What is announced: opening a window "AXWindowCreated" (the window as the element, to observers
// of its application); closing "AXUIElementDestroyed"; minimising and restoring
// "AXWindowMiniaturized" and "AXWindowDeminiaturized"; moving, resizing, zooming and retitling
// "AXWindowMoved", "AXWindowResized" and "AXTitleChanged"; raising "AXFocusedWindowChanged" and
// "AXMainWindowChanged"; hiding and showing the application "AXApplicationHidden" and
// "AXApplicationShown" — through the machine's verbs and equally through the system's own
// accessibility writes and actions and workspace requests. A launch posts will-launch, then
// did-launch; a quit first sends one "AXUIElementDestroyed" per window, then did-terminate; an
// activation deactivates the previous frontmost application, then activates; putting a Space on
// screen posts the Space change; the machine's sleep posts will-sleep and did-wake (power/Power.h).
//
// Not simulated: notifications of elements inside a window (buttons), "AXCreated" and the
// other names outside the eleven that observers register, a failing observer creation changing
// an observer that already exists, a sleep on the real clock (the sleep blocks the calling
// thread there), the order between accessibility callouts and workspace notifications beyond
// both being main-thread jobs in the order they were posted, a latency of each announcement of
// its own, and losing an announcement of the distributed centre (those are the session's,
// session/Session.h).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "platform/ax/AXUIElement.h"
#include "platform/foundation/NSNotification.h"
#include "sim/Announcement.h"
#include "sim/Records.h"

namespace sim {

class Kernel;

// Which context a raw accessibility notification carries.
enum class RawContext { registered, absent };

class Announcements {
  public:
    explicit Announcements(Kernel& kernel) : kernel_(kernel) {}
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    pid_t launchAppSilently(const AppDescription& request);  // no will-launch, no did-launch
    void quitSilently(pid_t pid);                            // no destroyed burst, no did-terminate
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
