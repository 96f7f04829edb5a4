/*
 * Sleeps the machine: will-sleep is announced under the kernel's change lock, the calling thread
 * blocks for the duration, and did-wake is announced either in that same locked section or in a
 * second one taken after the block.
 */
#include "sim/power/Power.h"

#include <algorithm>

#include "platform/appkit/NSWorkspace.h"
#include "platform/runtime/Clock.h"
#include "sim/Kernel.h"

namespace sim {

namespace appkit = platform::appkit;

void Power::sleepMachine(Duration duration, WakeOrder order) {
    {
        Kernel::ChangeLock lock(kernel_);
        kernel_.announceWorkspaceLocked(appkit::NSWorkspaceWillSleepNotification);
        if (order == WakeOrder::beforeDueTimers) {
            // Queued before the clocks move, so ahead of every timer that falls due meanwhile.
            kernel_.announceWorkspaceLocked(appkit::NSWorkspaceDidWakeNotification);
        }
    }
    // A negative duration is clamped to zero before blocking.
    platform::runtime::blockFor(std::max(duration, Duration{0}));
    if (order == WakeOrder::afterDueTimers) {
        Kernel::ChangeLock lock(kernel_);
        kernel_.announceWorkspaceLocked(appkit::NSWorkspaceDidWakeNotification);
    }
}

}  // namespace sim
