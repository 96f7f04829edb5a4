/*
 * Steps one process's burst state per destroyed-element event. Within a burst the waits run 50,
 * 100, 200, 400, 800, 800 ms, and the counts run 1, 2, 3 onwards.
 */
#include "vexilo/tracking/DestroyBackoff.h"

#include <algorithm>

namespace vexilo {

DestroyStep nextDestroyInterval(std::optional<DestroyBurstState>& state,
                                platform::runtime::Instant now) {
    // A fresh state's last event time is now, so the gap is zero and this event becomes the
    // burst's first, with count 1.
    if (!state) state = DestroyBurstState{now, kFirstDestroyInterval, 0};
    const auto gap = now - state->lastEventTime;
    if (gap > kDestroyBurstGap) {
        state->currentInterval = kFirstDestroyInterval;
        state->eventCount = 1;
    } else {
        state->eventCount += 1;
        if (state->eventCount >= 2) {
            state->currentInterval = std::min(state->currentInterval * 2, kLargestDestroyInterval);
        }
    }
    state->lastEventTime = now;
    return {state->currentInterval, state->eventCount};
}

}  // namespace vexilo
