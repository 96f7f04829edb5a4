// What the window lists ask of the window library: one application's stored window records,
// most recent interaction first, read from the store without any discovery, and the refresh of
// that application's stale previews. The library's facade answers both; the interface keeps the
// lists apart from it, so tests can answer them from a simulated store.
#pragma once

#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace vistrel {

class WindowLibrary {
  public:
    virtual ~WindowLibrary() = default;

    // Copies of the stored records of the application's process, most recent interaction
    // first; empty for an application without stored windows. Runs on the main thread; never
    // fails.
    virtual platform::runtime::Task<std::vector<vexilo::CapturedWindow>> windows(
        platform::appkit::NSRunningApplicationRef application) = 0;
    // Captures the application's missing or stale previews into the store. Never fails.
    virtual platform::runtime::Task<void> refreshPreviews(
        platform::appkit::NSRunningApplicationRef application) = 0;
};

}  // namespace vistrel
