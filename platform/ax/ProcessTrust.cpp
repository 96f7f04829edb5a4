#include "platform/ax/ProcessTrust.h"

#include <mutex>
#include <utility>

#include "platform/cf/Boolean.h"

namespace platform::ax {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<TrustBackend> backend;  // guarded by mutex
};

Installed& installed() {
    static Installed instance;
    return instance;
}

bool askBackend(bool prompt) {
    const auto backend = installedTrustBackend();
    return backend && backend->isProcessTrusted(prompt);
}

}  // namespace

void installTrustBackend(std::shared_ptr<TrustBackend> backend) {
    auto& i = installed();
    std::shared_ptr<TrustBackend> previous;  // released after the lock
    std::lock_guard lock(i.mutex);
    previous = std::exchange(i.backend, std::move(backend));
}

std::shared_ptr<TrustBackend> installedTrustBackend() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.backend;
}

bool AXIsProcessTrusted() { return askBackend(false); }

bool AXIsProcessTrustedWithOptions(const cf::DictionaryRef& options) {
    bool prompt = false;
    if (options) {
        const auto value = options->valueOfType<cf::Boolean>(kAXTrustedCheckOptionPrompt);
        prompt = value && (*value)->value();
    }
    return askBackend(prompt);
}

}  // namespace platform::ax
