/*
 * Keeps one process-wide update backend in a slot and forwards to it. A controller reports itself
 * once, at construction, while each check asks whichever backend is installed when the check is
 * made. With no backend nothing is forwarded: started_ keeps its false default and a check answers
 * unavailable.
 */
#include "platform/updates/UpdaterController.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::updates {

namespace {
constinit platform::cf::BackendSlot<UpdateBackend> updateSlot;
}  // namespace

void installUpdateBackend(std::shared_ptr<UpdateBackend> backend) {
    updateSlot.install(std::move(backend));
}

std::shared_ptr<UpdateBackend> installedUpdateBackend() { return updateSlot.installed(); }

StandardUpdaterController::StandardUpdaterController(
    bool startingUpdater, std::shared_ptr<UpdaterDelegate> updaterDelegate,
    std::shared_ptr<UserDriverDelegate> userDriverDelegate)
    : updaterDelegate_(std::move(updaterDelegate)),
      userDriverDelegate_(std::move(userDriverDelegate)) {
    // The backend is looked up here only, so one installed after construction never changes
    // isUpdaterStarted().
    if (const auto backend = installedUpdateBackend()) {
        started_ = backend->controllerCreated(startingUpdater, updaterDelegate_ != nullptr,
                                              userDriverDelegate_ != nullptr);
    }
}

UpdateCheckResult StandardUpdaterController::checkForUpdates() {
    const auto backend = installedUpdateBackend();
    // Holding the shared_ptr keeps the backend alive for the call even if another is installed
    // meanwhile.
    return backend ? backend->checkForUpdates() : UpdateCheckResult::unavailable;
}

}  // namespace platform::updates
