#include "platform/appkit/URLOpening.h"

#include <mutex>
#include <utility>

namespace platform::appkit {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<URLOpeningBackend> backend;  // guarded by mutex
};

Installed& installed() {
    static Installed instance;
    return instance;
}

}  // namespace

void installURLOpeningBackend(std::shared_ptr<URLOpeningBackend> backend) {
    auto& i = installed();
    std::shared_ptr<URLOpeningBackend> previous;  // released after the lock
    std::lock_guard lock(i.mutex);
    previous = std::exchange(i.backend, std::move(backend));
}

std::shared_ptr<URLOpeningBackend> installedURLOpeningBackend() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.backend;
}

bool openURL(const NSWorkspace&, const foundation::NSURL& url) {
    const auto backend = installedURLOpeningBackend();
    return backend && backend->openURL(url);
}

}  // namespace platform::appkit
