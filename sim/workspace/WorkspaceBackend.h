// The workspace backend of the simulated machine: the running applications and the frontmost
// one, from the kernel's processes, and the requests to one application: hide and unhide set its
// hidden state, activate makes it frontmost (whatever the options), terminate and
// forceTerminate end it as its quit behaviour says (Workspace.h; at once by default, as the
// kernel's quit does). Every call is journalled under the area "appkit": the list
// ("runningApplications"), the frontmost application ("frontmostApplication"), each look-up of
// one process, by pid or for a state property ("NSRunningApplication"), and the requests by
// their names ("hide", "unhide", "activate" with the options as "options=<n>", "terminate",
// "forceTerminate"), with result 0 when the process ran and 1 when it did not. An application
// launched with an icon (the default) reports one, drawn once per process from its colour and
// initial (AppIcons.h).
#pragma once

#include <string>
#include <unordered_map>

#include "platform/appkit/Backend.h"

namespace sim {

class Kernel;
struct ProcessState;

class WorkspaceBackend final : public platform::appkit::Backend {
  public:
    explicit WorkspaceBackend(Kernel& kernel) : kernel_(kernel) {}

    std::vector<platform::appkit::ProcessRecord> runningApplications() override;
    std::optional<platform::appkit::ProcessRecord> application(pid_t pid) override;
    std::optional<pid_t> frontmostApplication() override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    bool activate(pid_t pid, platform::appkit::NSApplicationActivationOptions options) override;
    bool terminate(pid_t pid) override;
    bool forceTerminate(pid_t pid) override;

  private:
    // Journals the request and, when `pid` runs, applies `effect` to it under the kernel's lock.
    template <class Effect>
    bool request(const char* call, pid_t pid, std::string name, Effect effect);
    bool end(const char* call, pid_t pid, bool force);
    // The record of `p`, its icon drawn on first use. Called with the kernel's lock held.
    platform::appkit::ProcessRecord recordLocked(const ProcessState& p);

    Kernel& kernel_;
    std::unordered_map<pid_t, platform::cf::ImageRef> icons_;  // guarded by the kernel's lock
};

}  // namespace sim
