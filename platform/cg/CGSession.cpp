#include "platform/cg/CGSession.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::cg {

namespace {

constinit cf::BackendSlot<SessionBackend> slot;

}  // namespace

void installSessionBackend(std::shared_ptr<SessionBackend> backend) {
    slot.install(std::move(backend));
}

std::shared_ptr<SessionBackend> installedSessionBackend() { return slot.installed(); }

cf::DictionaryRef CGSessionCopyCurrentDictionary() {
    const auto backend = installedSessionBackend();
    return backend ? backend->currentSessionDictionary() : nullptr;
}

}  // namespace platform::cg
