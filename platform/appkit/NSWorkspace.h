// The shared workspace: the list of running applications and the frontmost one, read from the
// workspace backend installed for the process (Backend.h), and the workspace's notification
// centre, on which the machine announces launches, terminations, activations, Space changes,
// sleep and wake. With no backend installed the list is empty and there is no frontmost
// application.
#pragma once

#include <string_view>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace platform::appkit {

// The workspace's notifications. The application ones carry the running application
// (NSRunningApplicationRef) in their user info under NSWorkspaceApplicationKey.
inline constexpr std::string_view NSWorkspaceWillLaunchApplicationNotification =
    "NSWorkspaceWillLaunchApplicationNotification";
inline constexpr std::string_view NSWorkspaceDidLaunchApplicationNotification =
    "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr std::string_view NSWorkspaceDidTerminateApplicationNotification =
    "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr std::string_view NSWorkspaceDidActivateApplicationNotification =
    "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view NSWorkspaceDidDeactivateApplicationNotification =
    "NSWorkspaceDidDeactivateApplicationNotification";
inline constexpr std::string_view NSWorkspaceActiveSpaceDidChangeNotification =
    "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr std::string_view NSWorkspaceWillSleepNotification =
    "NSWorkspaceWillSleepNotification";
inline constexpr std::string_view NSWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";
inline constexpr std::string_view NSWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

class NSWorkspace {
public:
    static NSWorkspace& shared();

    // Every running application, in launch order.
    std::vector<NSRunningApplicationRef> runningApplications() const;
    // The application that is active, or null.
    NSRunningApplicationRef frontmostApplication() const;
    // The workspace's own notification centre (not the default one); one per process.
    foundation::NSNotificationCenter& notificationCenter() const;
};

}  // namespace platform::appkit
