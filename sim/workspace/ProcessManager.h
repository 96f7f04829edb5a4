// The Process Manager backend of the simulated machine: every running process of the machine has a
// serial number made from its process id, so that the front-process and event-posting calls
// (skylight/SkyLightBackend.h) can name the process again. GetProcessForPID is journalled under the
// area "processmanager" with the pid and the status answered.
#pragma once

#include <optional>

#include "platform/processmanager/ProcessManager.h"

namespace sim {

class Kernel;

class ProcessManager final : public platform::processmanager::Backend {
  public:
    explicit ProcessManager(Kernel& kernel) : kernel_(kernel) {}

    platform::processmanager::OSStatus getProcessForPID(
        pid_t pid, platform::processmanager::ProcessSerialNumber& psn) override;

    // The serial number of process `pid` (whether or not it runs), and the process id that a
    // serial number names (absent for a number no process can have).
    static platform::processmanager::ProcessSerialNumber serialNumberFor(pid_t pid);
    static std::optional<pid_t> pidFor(platform::processmanager::ProcessSerialNumber psn);

  private:
    Kernel& kernel_;
};

}  // namespace sim
