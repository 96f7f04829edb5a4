/*
 * Attaches the workspace area to an installation. Quit behaviours are stored on the kernel under
 * its lock, and installInto registers a workspace backend and a Process Manager backend, both over
 * the same kernel, through their install and installed functions.
 */
#include "sim/workspace/Workspace.h"

#include <memory>

#include "platform/appkit/Backend.h"
#include "platform/processmanager/ProcessManager.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/workspace/ProcessManager.h"
#include "sim/workspace/WorkspaceBackend.h"

namespace sim {

void Workspace::setQuitBehaviour(pid_t pid, QuitBehaviour behaviour) {
    auto lock = kernel_.lock();
    kernel_.setQuitBehaviourLocked(pid, behaviour);
}

void Workspace::installInto(Installation& installation) {
    installation.put(std::make_shared<WorkspaceBackend>(kernel_), platform::appkit::installBackend,
                     platform::appkit::installedBackend);
    installation.put(std::make_shared<ProcessManager>(kernel_),
                     platform::processmanager::installBackend,
                     platform::processmanager::installedBackend);
}

}  // namespace sim
