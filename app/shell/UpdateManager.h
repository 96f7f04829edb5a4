// The holder of the software-update framework's standard updater controller. The one instance
// is made by the first request for it (the first "Check for Updates"), with its updater started
// at once and without an updater delegate or a user-driver delegate, and kept until the process
// ends; before that request the framework is never started. What a check does after it is
// asked for (feed, signing, the dialogs) is the framework's. Main thread only.
#pragma once

#include "platform/updates/UpdaterController.h"

namespace vistrel {

class UpdateManager {
  public:
    // The process's instance, made on first use (its controller is made then).
    static UpdateManager& shared();

    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    platform::updates::StandardUpdaterController& updaterController() { return updaterController_; }

  private:
    UpdateManager();

    platform::updates::StandardUpdaterController updaterController_;
};

}  // namespace vistrel
