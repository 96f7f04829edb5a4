#include "vexilo/discovery/DiscoveryConcurrency.h"

#include <chrono>
#include <limits>

#include "platform/runtime/ProcessContext.h"

namespace vexilo {

const platform::runtime::SerialQueue& discoveryQueue() {
    static constinit const platform::runtime::ContextSlot<platform::runtime::SerialQueue> slot{[] {
        return std::make_shared<platform::runtime::SerialQueue>(
            "com.vexilo.axDiscovery", platform::runtime::QoS::userInitiated);
    }};
    return slot.get();
}

platform::runtime::Duration timeoutDuration(double seconds) {
    // About a century: far beyond any limit in use, and safe to add to any instant.
    constexpr double kLongest = 100.0 * 365 * 24 * 3600 * 1e9;
    const double nanoseconds = seconds * 1e9;
    if (!(nanoseconds > 0)) return platform::runtime::Duration(0);
    if (nanoseconds >= kLongest) return platform::runtime::Duration(static_cast<std::int64_t>(kLongest));
    return platform::runtime::Duration(static_cast<std::int64_t>(nanoseconds));
}

}  // namespace vexilo
