// The remote-token backend of the simulated machine: a token's object id is the kernel's own
// accessibility object number, so a token element is CFEqual to the element "AXWindows" lists
// for the same window, and reaches the windows "AXWindows" leaves out. Any object id of a
// running process gives an element (reads on an id that names nothing fail as on a gone
// element); a process that does not run gives none. Journals each call under "ax" as
// "_AXUIElementCreateWithRemoteToken" with the object id in decimal as the name.
#pragma once

#include "platform/ax/AXRemoteToken.h"

namespace sim {

class Kernel;

class RemoteTokens final : public platform::ax::RemoteTokenBackend {
  public:
    explicit RemoteTokens(Kernel& kernel) : kernel_(kernel) {}
    platform::ax::AXUIElementRef elementForRemoteToken(pid_t pid, std::uint64_t objectID) override;

  private:
    Kernel& kernel_;
};

}  // namespace sim
