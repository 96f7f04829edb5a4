// The software-update service of the simulated machine: it records each updater controller
// the application makes (whether its updater was to start, and whether it came with delegates)
// and each check the user asks for, and answers every check "up to date". Journals both in the
// area "updates": "controllerCreated" (name "started" or "stopped"), "checkForUpdates" (name
// "upToDate").
//
// Not simulated: everything the service would do beyond answering: no feed is read, nothing is
// downloaded, verified, installed or run, no address is contacted and no check is scheduled.
#pragma once

#include <vector>

namespace sim {

class Kernel;
class Installation;

// One updater controller the application made.
struct UpdaterRecord {
    bool started = false;
    bool hasUpdaterDelegate = false;
    bool hasUserDriverDelegate = false;
};

class Updates {
  public:
    explicit Updates(Kernel& kernel);
    ~Updates();
    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    std::vector<UpdaterRecord> controllers() const;
    int checks() const;

    // Puts the update backend in.
    void installInto(Installation& installation);

  private:
    class Backend;

    Kernel& kernel_;
    // Guarded by the kernel's lock.
    std::vector<UpdaterRecord> controllers_;
    int checks_ = 0;
};

}  // namespace sim
