// The live part of the demo as an application sees it: everything goes through
// `Vexilo::shared()`. It subscribes to the window events and prints each one as it arrives,
// with the virtual time since the start; follows the Dock badge of chosen applications through
// their observable state; and closes a window and quits an application through the facade.
// The script that changes the desktop meanwhile is the simulated machine's (FacadeScript.h).
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/observation/Observation.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Subscription.h"
#include "platform/runtime/Task.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

class FacadeReport {
  public:
    // Subscribes to the library's events and its log of badge and quit lines, and starts the
    // library with badge polling. Main thread.
    FacadeReport();
    ~FacadeReport();
    FacadeReport(const FacadeReport&) = delete;
    FacadeReport& operator=(const FacadeReport&) = delete;

    // A line of the timeline at the current time.
    void note(const std::string& line);
    // Follows the application's badge: a line each time it changes.
    void followBadge(pid_t pid);
    // The application's windows as the library answers them, newest interaction first.
    platform::runtime::Task<void> listWindows(pid_t pid);
    // Closes the application's window with that title through the library.
    platform::runtime::Task<void> closeWindow(pid_t pid, std::string title);
    // Asks the application of the window with that title to quit (or forces it).
    platform::runtime::Task<void> quit(pid_t pid, std::string title, vexilo::Vexilo::QuitMode mode,
                                       double timeout);
    // Stops the library and answers the timeline.
    std::string finish();

  private:
    struct BadgeWatch;
    static std::string nameOf(pid_t pid);
    void armBadgeWatch(const std::shared_ptr<BadgeWatch>& watch);

    const std::shared_ptr<vexilo::Vexilo> library_;
    const platform::runtime::Instant start_;
    std::mutex mutex_;
    std::vector<std::string> lines_;  // guarded by mutex_
    platform::runtime::Subscription events_;
    std::vector<std::shared_ptr<BadgeWatch>> badges_;
};

}  // namespace demo
