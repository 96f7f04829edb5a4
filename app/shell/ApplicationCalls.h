// The calls of the shared application object that the shell makes before that object exists
// here: activating this application ignoring other applications, and terminating it. They go
// through this one seam, which the application object fills in when it is built (it installs
// its own activation and termination); until then, and whenever nothing is installed, both do
// nothing. The notification that the application became active is posted on the default
// notification centre under NSApplicationDidBecomeActiveNotification, whoever activates it.
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

namespace vistrel {

// Posted on the default centre each time this application becomes the active one.
inline constexpr std::string_view NSApplicationDidBecomeActiveNotification =
    "NSApplicationDidBecomeActiveNotification";

struct ApplicationCalls {
    // Makes this application the active one, ignoring other applications.
    std::function<void()> activateIgnoringOtherApps;
    // The application's terminate: with no sender.
    std::function<void()> terminate;
};

// Installs the calls; empty members (or a default-constructed value) uninstall them.
void installApplicationCalls(ApplicationCalls calls);

void activateApplicationIgnoringOtherApps();
void terminateApplication();

}  // namespace vistrel
