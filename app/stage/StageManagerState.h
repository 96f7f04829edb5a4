// Whether Stage Manager is on, from one process-wide cache at most 2 seconds old on the
// continuous clock, so that the window manager's preference is read at most once every 2 seconds
// however many callers ask. Main thread only; no lock.
#pragma once

namespace vistrel {

// Reads "GloballyEnabled" of "com.apple.WindowManager" when the cache is empty or 2 seconds old.
bool isStageManagerEnabled();

}  // namespace vistrel
