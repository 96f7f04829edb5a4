// A run-loop source: the handle through which a platform service (an accessibility observer)
// delivers its callbacks on the run loop it is added to. For now an opaque object with
// identity; the delivery side is added together with the run loop.
#pragma once

#include <string>

#include "platform/cf/Object.h"

namespace platform::cf {

class RunLoopSource final : public Object {
public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }
    std::string description() const override { return "<CFRunLoopSource>"; }

    struct Token {};
    explicit RunLoopSource(Token) {}
};

using RunLoopSourceRef = std::shared_ptr<const RunLoopSource>;
using CFRunLoopSourceRef = RunLoopSourceRef;

CFTypeID CFRunLoopSourceGetTypeID();
RunLoopSourceRef makeRunLoopSource();

}  // namespace platform::cf
