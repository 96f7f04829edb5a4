// The workspace area of the simulated machine: how each application answers the workspace's
// requests to quit, and the backends over the kernel's processes: the workspace's
// (WorkspaceBackend.h) and the Process Manager's (ProcessManager.h).
//
// Not simulated: an application asking the person whether to quit, and quitting by a signal.
#pragma once

#include <sys/types.h>

#include "sim/Records.h"

namespace sim {

class Kernel;
class Installation;

class Workspace {
  public:
    explicit Workspace(Kernel& kernel) : kernel_(kernel) {}
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    void setQuitBehaviour(pid_t pid, QuitBehaviour behaviour);

    // Puts the workspace and Process Manager backends in.
    void installInto(Installation& installation);

  private:
    Kernel& kernel_;
};

}  // namespace sim
