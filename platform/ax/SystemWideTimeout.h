// The process-wide messaging time-out that the system-wide element sets; shared by the element
// calls and the backend installation, which clears it. Internal to platform/ax.
#pragma once

namespace platform::ax {

// Seconds; 0 means none.
void setSystemWideTimeout(float seconds);

}  // namespace platform::ax
