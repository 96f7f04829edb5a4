#include "platform/appkit/NSWorkspace.h"

#include <mutex>
#include <utility>

#include "platform/appkit/Backend.h"

namespace platform::appkit {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<Backend> backend;  // guarded by mutex
};

Installed& installed() {
    static Installed instance;
    return instance;
}

NSRunningApplicationRef makeApplication(const ProcessRecord& record) {
    return std::make_shared<const NSRunningApplication>(
        NSRunningApplication::Token{}, record.pid, record.bundleIdentifier, record.localizedName,
        record.activationPolicy);
}

}  // namespace

void installBackend(std::shared_ptr<Backend> backend) {
    auto& i = installed();
    std::shared_ptr<Backend> previous;
    {
        std::lock_guard lock(i.mutex);
        previous = std::exchange(i.backend, std::move(backend));
    }
}

std::shared_ptr<Backend> installedBackend() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.backend;
}

NSWorkspace& NSWorkspace::shared() {
    static NSWorkspace instance;
    return instance;
}

std::vector<NSRunningApplicationRef> NSWorkspace::runningApplications() const {
    std::vector<NSRunningApplicationRef> out;
    auto backend = installedBackend();
    if (!backend) return out;
    for (const auto& record : backend->runningApplications()) {
        out.push_back(makeApplication(record));
    }
    return out;
}

NSRunningApplicationRef NSWorkspace::frontmostApplication() const {
    auto backend = installedBackend();
    if (!backend) return nullptr;
    auto pid = backend->frontmostApplication();
    if (!pid) return nullptr;
    return NSRunningApplication::runningApplicationWithProcessIdentifier(*pid);
}

}  // namespace platform::appkit
