/*
 * Passes GetProcessForPID through to the Process Manager backend in a slot that installBackend
 * replaces.
 */
#include "platform/processmanager/ProcessManager.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::processmanager {

namespace {

constinit cf::BackendSlot<Backend> slot;

}  // namespace

void installBackend(std::shared_ptr<Backend> backend) { slot.install(std::move(backend)); }

std::shared_ptr<Backend> installedBackend() { return slot.installed(); }

OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn) {
    if (!psn) return paramErr;
    auto backend = installedBackend();
    if (!backend) return procNotFound;
    // The backend writes into a local, so anything it leaves there on a failure never reaches
    // *psn.
    ProcessSerialNumber found;
    const OSStatus status = backend->getProcessForPID(pid, found);
    if (status == noErr) *psn = found;
    return status;
}

}  // namespace platform::processmanager
