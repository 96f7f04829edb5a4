// The workspace service behind NSWorkspace and NSRunningApplication. A host installs one for
// the process; the simulated machine provides it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"

namespace platform::appkit {

// What the workspace knows of one running process.
struct ProcessRecord {
    pid_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    NSApplicationActivationPolicy activationPolicy = NSApplicationActivationPolicyRegular;
    bool hidden = false;
    platform::cf::ImageRef icon{};  // null: the application has no icon
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Every running process, in launch order.
    virtual std::vector<ProcessRecord> runningApplications() = 0;
    // The process `pid` while it runs.
    virtual std::optional<ProcessRecord> application(pid_t pid) = 0;
    virtual std::optional<pid_t> frontmostApplication() = 0;
    // Requests to the running process `pid`; false when it does not run.
    virtual bool hide(pid_t pid) = 0;
    virtual bool unhide(pid_t pid) = 0;
    virtual bool activate(pid_t pid, NSApplicationActivationOptions options) = 0;
    virtual bool terminate(pid_t pid) = 0;
    virtual bool forceTerminate(pid_t pid) = 0;
};

// Installs the process's workspace backend; nullptr uninstalls it.
void installBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> installedBackend();

}  // namespace platform::appkit
