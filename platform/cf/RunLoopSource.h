// A run-loop source: the handle through which a platform service (an accessibility observer)
// delivers its callouts on the run loop it is added to (RunLoop.h).
#pragma once

#include <functional>
#include <string>

#include "platform/cf/Object.h"

namespace platform::cf {

class RunLoopSource final : public Object {
  public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }
    std::string description() const override { return "<CFRunLoopSource>"; }

    // The service's side: queues `callout` to run on the main thread while the main run loop
    // runs in a mode this source is added for. Answers false, and drops the callout at once,
    // when the source is in no run loop; a callout still waiting when the source is removed is
    // dropped then. Any thread.
    bool deliver(std::move_only_function<void()> callout) const;

    struct Token {};
    explicit RunLoopSource(Token) {}
};

using RunLoopSourceRef = std::shared_ptr<const RunLoopSource>;
using CFRunLoopSourceRef = RunLoopSourceRef;

CFTypeID CFRunLoopSourceGetTypeID();
RunLoopSourceRef makeRunLoopSource();

}  // namespace platform::cf
