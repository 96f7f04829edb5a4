// The shared workspace: the list of running applications and the frontmost one, read from the
// workspace backend installed for the process (Backend.h). With no backend installed the list
// is empty and there is no frontmost application.
#pragma once

#include <vector>

#include "platform/appkit/NSRunningApplication.h"

namespace platform::appkit {

class NSWorkspace {
public:
    static NSWorkspace& shared();

    // Every running application, in launch order.
    std::vector<NSRunningApplicationRef> runningApplications() const;
    // The application that is active, or null.
    NSRunningApplicationRef frontmostApplication() const;
};

}  // namespace platform::appkit
