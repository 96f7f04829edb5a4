/*
 * Both trust checks go through askBackend, and the options dictionary only decides whether to
 * prompt. With no trust backend installed, every check answers false.
 */
#include "platform/ax/ProcessTrust.h"

#include <utility>

#include "platform/cf/BackendSlot.h"
#include "platform/cf/Boolean.h"

namespace platform::ax {

namespace {

// Constant-initialised, so it is ready before any static constructor can call an entry point.
constinit cf::BackendSlot<TrustBackend> trustSlot;

// The backend reference is held for the whole call, so an uninstall made meanwhile cannot free it.
bool askBackend(bool prompt) {
    const auto backend = installedTrustBackend();
    return backend && backend->isProcessTrusted(prompt);
}

}  // namespace

void installTrustBackend(std::shared_ptr<TrustBackend> backend) {
    trustSlot.install(std::move(backend));
}

std::shared_ptr<TrustBackend> installedTrustBackend() { return trustSlot.installed(); }

bool AXIsProcessTrusted() { return askBackend(false); }

bool AXIsProcessTrustedWithOptions(const cf::DictionaryRef& options) {
    bool prompt = false;
    if (options) {
        // The flag is set only when the key holds a Boolean that is true. A missing key, a value
        // of another type or a null dictionary leaves prompt false.
        const auto value = options->valueOfType<cf::Boolean>(kAXTrustedCheckOptionPrompt);
        prompt = value && (*value)->value();
    }
    return askBackend(prompt);
}

}  // namespace platform::ax
