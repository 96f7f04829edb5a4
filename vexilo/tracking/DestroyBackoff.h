// The wait before the tracker checks which windows of a process are gone after a burst of
// destroyed elements (an application closing many windows, or quitting): 50 ms for the first
// event of a burst, doubling with each further one up to 800 ms; a pause of more than 1.5
// seconds starts a new burst. Measured on the continuous clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/runtime/Clock.h"

namespace vexilo {

struct DestroyBurstState {
    platform::runtime::Instant lastEventTime{};
    platform::runtime::Duration currentInterval{};
    std::int64_t eventCount = 0;
};

struct DestroyStep {
    platform::runtime::Duration interval;
    std::int64_t eventCount;
};

inline constexpr platform::runtime::Duration kFirstDestroyInterval = std::chrono::milliseconds(50);
inline constexpr platform::runtime::Duration kLargestDestroyInterval =
    std::chrono::milliseconds(800);
inline constexpr platform::runtime::Duration kDestroyBurstGap = std::chrono::milliseconds(1500);
// From this count on the burst is logged as tapering.
inline constexpr std::int64_t kTaperingEventCount = 3;

// Advances the burst of one process (absent: its first event) by one event at `now` and answers
// the wait and the burst's event count.
DestroyStep nextDestroyInterval(std::optional<DestroyBurstState>& state,
                                platform::runtime::Instant now);

}  // namespace vexilo
