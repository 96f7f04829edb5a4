#include "platform/appkit/NSRunningApplication.h"

#include "platform/appkit/Backend.h"

namespace platform::appkit {

namespace {

std::optional<ProcessRecord> lookUp(pid_t pid) {
    auto backend = installedBackend();
    if (!backend) return std::nullopt;
    return backend->application(pid);
}

}  // namespace

NSRunningApplication::NSRunningApplication(Token, pid_t pid,
                                           std::optional<std::string> bundleIdentifier,
                                           std::optional<std::string> localizedName,
                                           NSApplicationActivationPolicy policy)
    : pid_(pid),
      bundleIdentifier_(std::move(bundleIdentifier)),
      localizedName_(std::move(localizedName)),
      launchPolicy_(policy) {}

NSRunningApplicationRef NSRunningApplication::runningApplicationWithProcessIdentifier(pid_t pid) {
    auto record = lookUp(pid);
    if (!record) return nullptr;
    return std::make_shared<const NSRunningApplication>(
        Token{}, record->pid, record->bundleIdentifier, record->localizedName,
        record->activationPolicy);
}

NSApplicationActivationPolicy NSRunningApplication::activationPolicy() const {
    auto record = lookUp(pid_);
    return record ? record->activationPolicy : launchPolicy_;
}

bool NSRunningApplication::isHidden() const {
    auto record = lookUp(pid_);
    return record && record->hidden;
}

bool NSRunningApplication::isTerminated() const { return !lookUp(pid_).has_value(); }

}  // namespace platform::appkit
