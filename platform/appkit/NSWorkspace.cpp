/*
 * Answers the shared workspace's questions from the backend installed in a backend slot. Each call
 * asks the backend afresh and wraps what it returns in new running-application objects, so nothing
 * is cached between calls. The workspace object and its notification centre each live in a
 * per-context slot, created on first use.
 */
#include "platform/appkit/NSWorkspace.h"

#include <utility>

#include "platform/appkit/Backend.h"
#include "platform/cf/BackendSlot.h"
#include "platform/runtime/ProcessContext.h"

namespace platform::appkit {

namespace {

constinit cf::BackendSlot<Backend> workspaceSlot;

// A new immutable application object is made for each record on each call.
NSRunningApplicationRef makeApplication(const ProcessRecord& record) {
    return std::make_shared<const NSRunningApplication>(
        NSRunningApplication::Token{}, record.pid, record.bundleIdentifier, record.localizedName,
        record.activationPolicy, record.icon);
}

}  // namespace

void installBackend(std::shared_ptr<Backend> backend) { workspaceSlot.install(std::move(backend)); }

std::shared_ptr<Backend> installedBackend() { return workspaceSlot.installed(); }

NSWorkspace& NSWorkspace::shared() {
    static constinit const runtime::ContextSlot<NSWorkspace> slot{
        [] { return std::shared_ptr<NSWorkspace>(new NSWorkspace); }};
    return slot.get();
}

std::vector<NSRunningApplicationRef> NSWorkspace::runningApplications() const {
    std::vector<NSRunningApplicationRef> out;
    auto backend = installedBackend();
    // With no backend installed, the result is an empty list rather than an error.
    if (!backend) return out;
    for (const auto& record : backend->runningApplications()) {
        out.push_back(makeApplication(record));
    }
    return out;
}

foundation::NSNotificationCenter& NSWorkspace::notificationCenter() const {
    static constinit const runtime::ContextSlot<foundation::NSNotificationCenter> slot{
        [] { return std::make_shared<foundation::NSNotificationCenter>(); }};
    return slot.get();
}

NSRunningApplicationRef NSWorkspace::frontmostApplication() const {
    auto backend = installedBackend();
    if (!backend) return nullptr;
    // The backend gives only a process identifier, which is resolved through
    // NSRunningApplication's lookup rather than through makeApplication.
    auto pid = backend->frontmostApplication();
    if (!pid) return nullptr;
    return NSRunningApplication::runningApplicationWithProcessIdentifier(*pid);
}

}  // namespace platform::appkit
