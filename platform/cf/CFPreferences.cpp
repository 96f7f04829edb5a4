/*
 * Entry points read the preferences backend from a slot and reject empty keys or application ids
 * before forwarding. With no backend installed, they answer false or null.
 */
#include "platform/cf/CFPreferences.h"

namespace platform::cf {

namespace {
// A function-local static, made on its first use.
BackendSlot<PreferencesBackend>& slot() {
    static BackendSlot<PreferencesBackend> instance;
    return instance;
}
}  // namespace

void installPreferencesBackend(std::shared_ptr<PreferencesBackend> backend) {
    slot().install(std::move(backend));
}

std::shared_ptr<PreferencesBackend> installedPreferencesBackend() { return slot().installed(); }

// False with no backend or an empty id; the backend is not called in either case.
bool CFPreferencesAppSynchronize(std::string_view applicationID) {
    auto backend = installedPreferencesBackend();
    return backend && !applicationID.empty() && backend->synchronize(applicationID);
}

// Null when no backend is installed or either argument is empty; otherwise whatever the backend
// returns.
TypeRef CFPreferencesCopyAppValue(std::string_view key, std::string_view applicationID) {
    auto backend = installedPreferencesBackend();
    if (!backend || key.empty() || applicationID.empty()) return nullptr;
    return backend->copyValue(key, applicationID);
}

}  // namespace platform::cf
