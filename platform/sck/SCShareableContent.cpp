/*
 * Keeps the process's one screen-capture backend in a constinit slot, installs it and looks it up
 * through that slot, and forwards content requests to it. With no backend installed, the handler
 * gets SCStreamErrorFailedToStart at once.
 */
#include "platform/sck/SCShareableContent.h"

#include "platform/cf/BackendSlot.h"
#include "platform/sck/Backend.h"

namespace platform::sck {

namespace {

constinit cf::BackendSlot<Backend> slot;

}  // namespace

void installBackend(std::shared_ptr<Backend> backend) { slot.install(std::move(backend)); }

std::shared_ptr<Backend> installedBackend() { return slot.installed(); }

void SCShareableContent::getShareableContentExcludingDesktopWindows(
    bool excludeDesktopWindows, bool onScreenWindowsOnly,
    SCShareableContentCompletionHandler completionHandler) {
    if (!completionHandler) return;
    // Holding the backend as a local shared_ptr keeps it alive for the forwarded call, even if
    // another thread uninstalls it in the meantime.
    const auto backend = installedBackend();
    if (!backend) {
        completionHandler(nullptr, SCStreamError{SCStreamErrorFailedToStart});
        return;
    }
    backend->getShareableContent(excludeDesktopWindows, onScreenWindowsOnly,
                                 std::move(completionHandler));
}

}  // namespace platform::sck
