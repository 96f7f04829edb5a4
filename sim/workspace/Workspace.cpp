#include "sim/workspace/Workspace.h"

#include <memory>

#include "platform/appkit/Backend.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/SimWorkspace.h"

namespace sim {

void Workspace::setQuitBehaviour(pid_t pid, QuitBehaviour behaviour) {
    auto lock = kernel_.lock();
    if (ProcessState* p = kernel_.processStateLocked(pid)) p->quitBehaviour = behaviour;
}

void Workspace::installInto(Installation& installation) {
    installation.put(std::make_shared<SimWorkspace>(kernel_), platform::appkit::installBackend,
                     platform::appkit::installedBackend);
}

}  // namespace sim
