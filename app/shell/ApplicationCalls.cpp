#include "app/shell/ApplicationCalls.h"

#include <utility>

#include "platform/runtime/ProcessContext.h"

namespace vistrel {

namespace {

// Set and called on the main thread only.
ApplicationCalls& installedCalls() {
    static constinit const platform::runtime::ContextSlot<ApplicationCalls> slot{
        [] { return std::make_shared<ApplicationCalls>(); }};
    return slot.get();
}

}  // namespace

void installApplicationCalls(ApplicationCalls calls) { installedCalls() = std::move(calls); }

void activateApplicationIgnoringOtherApps() {
    // A copy, so that a call that installs other calls does not destroy the one running.
    auto activate = installedCalls().activateIgnoringOtherApps;
    if (activate) activate();
}

void terminateApplication() {
    auto terminate = installedCalls().terminate;
    if (terminate) terminate();
}

}  // namespace vistrel
