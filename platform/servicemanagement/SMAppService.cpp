/*
 * Forwards the main app's login-item register and unregister calls to the process's installed
 * backend, failing with one fixed error when none is installed.
 */
#include "platform/servicemanagement/SMAppService.h"

#include "platform/cf/BackendSlot.h"

namespace platform::servicemanagement {

namespace {

// A function-local static, so it is built on first use, whatever order other statics start in.
platform::cf::BackendSlot<LoginItemBackend>& slot() {
    static platform::cf::BackendSlot<LoginItemBackend> instance;
    return instance;
}

std::unexpected<NSError> unavailable() {
    return std::unexpected(
        NSError{"SMAppServiceErrorDomain", 1, "The login item service is not available."});
}

}  // namespace

void installLoginItemBackend(std::shared_ptr<LoginItemBackend> backend) {
    slot().install(std::move(backend));
}

std::shared_ptr<LoginItemBackend> installedLoginItemBackend() { return slot().installed(); }

std::expected<void, NSError> SMAppService::registerService() const {
    // The held shared_ptr keeps the backend alive through the call, even if it is uninstalled
    // meanwhile.
    auto backend = installedLoginItemBackend();
    if (!backend) return unavailable();
    return backend->registerMainApp();
}

std::expected<void, NSError> SMAppService::unregisterService() const {
    auto backend = installedLoginItemBackend();
    if (!backend) return unavailable();
    return backend->unregisterMainApp();
}

}  // namespace platform::servicemanagement
