/*
 * Answers main-bundle queries from the bundle backend in a process-wide slot, read afresh for each
 * call; the typed getters build on objectForInfoDictionaryKey.
 */
#include "platform/foundation/NSBundle.h"

#include <utility>

#include "platform/cf/BackendSlot.h"
#include "platform/cf/String.h"
#include "platform/runtime/ProcessContext.h"

namespace platform::foundation {

namespace {
constinit cf::BackendSlot<BundleBackend> bundleSlot;
}  // namespace

void installBundleBackend(std::shared_ptr<BundleBackend> backend) {
    bundleSlot.install(std::move(backend));
}

std::shared_ptr<BundleBackend> installedBundleBackend() { return bundleSlot.installed(); }

// Rejects ".." anywhere in the name, so "a..png" fails as well as "../x"; "icon.png" passes.
bool isPlainResourceName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

NSBundle& NSBundle::mainBundle() {
    // The private constructor rules out make_shared, hence a shared_ptr built over new.
    static constinit const runtime::ContextSlot<NSBundle> slot{
        [] { return std::shared_ptr<NSBundle>(new NSBundle); }};
    return slot.get();
}

cf::TypeRef NSBundle::objectForInfoDictionaryKey(std::string_view key) const {
    const auto backend = installedBundleBackend();
    return backend ? backend->infoValue(key) : nullptr;
}

std::optional<std::string> NSBundle::stringForInfoDictionaryKey(std::string_view key) const {
    // Whenever the cast yields null, such as for a value of another type, the result is nullopt.
    const auto value = cf::cast<cf::String>(objectForInfoDictionaryKey(key));
    if (!value) return std::nullopt;
    return value->value();
}

std::optional<std::string> NSBundle::bundleIdentifier() const {
    return stringForInfoDictionaryKey("CFBundleIdentifier");
}

}  // namespace platform::foundation
