/*
 * Registers the run-loop source type on first use and makes immutable shared sources, each built
 * through the type's construction token.
 */
#include "platform/cf/RunLoopSource.h"

namespace platform::cf {

CFTypeID RunLoopSource::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFRunLoopSource");
    return id;
}

CFTypeID CFRunLoopSourceGetTypeID() { return RunLoopSource::staticTypeID(); }

RunLoopSourceRef makeRunLoopSource() {
    return std::make_shared<const RunLoopSource>(RunLoopSource::Token{});
}

}  // namespace platform::cf
