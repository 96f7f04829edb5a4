/*
 * Reads the login session's dictionary from the backend held in sessionSlot; a null answer means
 * either no backend or a backend with nothing to give.
 */
#include "platform/cg/CGSession.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::cg {

namespace {

constinit cf::BackendSlot<SessionBackend> sessionSlot;

}  // namespace

void installSessionBackend(std::shared_ptr<SessionBackend> backend) {
    sessionSlot.install(std::move(backend));
}

std::shared_ptr<SessionBackend> installedSessionBackend() { return sessionSlot.installed(); }

cf::DictionaryRef CGSessionCopyCurrentDictionary() {
    const auto backend = installedSessionBackend();
    return backend ? backend->currentSessionDictionary() : nullptr;
}

}  // namespace platform::cg
