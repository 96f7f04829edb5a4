/*
 * Builds running-application objects from the process records of the installed workspace backend
 * and forwards requests to that backend by process id. The name, bundle identifier, icon and
 * launch policy are copied into the object when it is made. The live properties ask lookUp again
 * on every call, so they follow the process. The requests go through ask, which answers false when
 * no backend is installed.
 */
#include "platform/appkit/NSRunningApplication.h"

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"

namespace platform::appkit {

namespace {

// Answers none both when no backend is installed and when the backend knows no process with this
// id; callers treat the two cases alike, as an ended process.
std::optional<ProcessRecord> lookUp(pid_t pid) {
    auto backend = installedBackend();
    if (!backend) return std::nullopt;
    return backend->application(pid);
}

}  // namespace

NSRunningApplication::NSRunningApplication(Token, pid_t pid,
                                           std::optional<std::string> bundleIdentifier,
                                           std::optional<std::string> localizedName,
                                           NSApplicationActivationPolicy policy,
                                           platform::cf::ImageRef icon)
    : pid_(pid),
      bundleIdentifier_(std::move(bundleIdentifier)),
      localizedName_(std::move(localizedName)),
      launchPolicy_(policy),
      icon_(std::move(icon)) {}

NSRunningApplicationRef NSRunningApplication::runningApplicationWithProcessIdentifier(pid_t pid) {
    auto record = lookUp(pid);
    if (!record) return nullptr;
    return std::make_shared<const NSRunningApplication>(
        Token{}, record->pid, record->bundleIdentifier, record->localizedName,
        record->activationPolicy, record->icon);
}

NSRunningApplicationRef NSRunningApplication::currentApplication() {
    const auto backend = installedApplicationBackend();
    // Zero stands for no process here: it comes from a missing application backend or from a
    // backend that reports zero, and either way the answer is null.
    const pid_t pid = backend ? backend->ownProcessIdentifier() : 0;
    return pid == 0 ? nullptr : runningApplicationWithProcessIdentifier(pid);
}

NSApplicationActivationPolicy NSRunningApplication::activationPolicy() const {
    auto record = lookUp(pid_);
    // Once the record is gone, the policy copied at creation is kept as the last known value.
    return record ? record->activationPolicy : launchPolicy_;
}

bool NSRunningApplication::isHidden() const {
    auto record = lookUp(pid_);
    return record && record->hidden;
}

// Also true when no backend is installed, since lookUp then answers none.
bool NSRunningApplication::isTerminated() const { return !lookUp(pid_).has_value(); }

namespace {

// Hands a request for `pid` to the backend; false without one.
template <class Request>
bool ask(Request request) {
    auto backend = installedBackend();
    // The request is not called at all without a backend; otherwise its answer is the backend's
    // own.
    return backend && request(*backend);
}

}  // namespace

bool NSRunningApplication::hide() const {
    return ask([this](Backend& b) { return b.hide(pid_); });
}

bool NSRunningApplication::unhide() const {
    return ask([this](Backend& b) { return b.unhide(pid_); });
}

bool NSRunningApplication::activateWithOptions(NSApplicationActivationOptions options) const {
    return ask([this, options](Backend& b) { return b.activate(pid_, options); });
}

bool NSRunningApplication::terminate() const {
    return ask([this](Backend& b) { return b.terminate(pid_); });
}

bool NSRunningApplication::forceTerminate() const {
    return ask([this](Backend& b) { return b.forceTerminate(pid_); });
}

}  // namespace platform::appkit
