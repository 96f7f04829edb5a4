#include "platform/appkit/URLOpening.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::appkit {

namespace {

// Constant-initialised, so it is ready before any static constructor can call an entry point.
constinit cf::BackendSlot<URLOpeningBackend> urlOpeningSlot;

}  // namespace

void installURLOpeningBackend(std::shared_ptr<URLOpeningBackend> backend) {
    urlOpeningSlot.install(std::move(backend));
}

std::shared_ptr<URLOpeningBackend> installedURLOpeningBackend() { return urlOpeningSlot.installed(); }

bool openURL(const NSWorkspace&, const foundation::NSURL& url) {
    const auto backend = installedURLOpeningBackend();
    return backend && backend->openURL(url);
}

}  // namespace platform::appkit
