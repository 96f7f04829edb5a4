// The workspace backend of the simulated machine: the running applications and the frontmost
// one, from a World's processes. Every call is journalled under the area "appkit": the list
// ("runningApplications"), the frontmost application ("frontmostApplication") and each look-up of
// one process, by pid or for a state property ("NSRunningApplication").
#pragma once

#include "platform/appkit/Backend.h"

namespace sim {

class World;

class SimWorkspace final : public platform::appkit::Backend {
public:
    explicit SimWorkspace(World& world) : world_(world) {}

    std::vector<platform::appkit::ProcessRecord> runningApplications() override;
    std::optional<platform::appkit::ProcessRecord> application(pid_t pid) override;
    std::optional<pid_t> frontmostApplication() override;

private:
    World& world_;
};

}  // namespace sim
