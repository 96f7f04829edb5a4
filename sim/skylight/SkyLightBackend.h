// The SkyLight backend of the simulated machine: the framework opens at its one path unless the
// skylight area says it is missing, and has each of its six functions, and the remote-token element
// call it also exports, unless the area removed it. The
// Space functions act on the window server's Spaces: SLSSpaceCreate adds a hidden Space, the level
// call sets its level, SLSShowSpaces shows Spaces, and SLSSpaceAddWindowsAndRemoveFromSpaces moves
// windows into one Space (out of all others, whatever the mask). SLSSpaceCreate answers the
// area's scripted answers first, when there are any (SkyLight::scriptSpaceCreate: 0 makes no
// Space, another id makes that Space). The front-process call makes the process of the serial
// number (workspace/ProcessManager.h) frontmost; posting an event record has no effect. Both answer
// procNotFound for a number of no running process. Journals every call under "skylight" ("dlopen",
// "dlsym" with the symbol, then the function names; the two process calls with the pid they reached
// and the posted record's bytes as the entry's data).
#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/skylight/SkyLight.h"

namespace sim {

class Kernel;
class SkyLight;
class WindowServer;

class SkyLightBackend final : public platform::skylight::Backend {
  public:
    SkyLightBackend(Kernel& kernel, SkyLight& skyLight, WindowServer& windowServer)
        : kernel_(kernel), skyLight_(skyLight), windowServer_(windowServer) {}

    bool isLoadable(std::string_view path) override;
    bool hasSymbol(std::string_view path, std::string_view symbol) override;
    std::int32_t setFrontProcessWithOptions(platform::skylight::ProcessSerialNumber psn,
                                            platform::cg::CGWindowID window,
                                            std::uint32_t mode) override;
    std::int32_t postEventRecordTo(platform::skylight::ProcessSerialNumber psn,
                                   std::span<const std::uint8_t> record) override;
    platform::skylight::CGSSpaceID spaceCreate(platform::cg::CGSConnectionID connection,
                                               std::int32_t flag,
                                               const platform::cf::TypeRef& options) override;
    std::int32_t spaceSetAbsoluteLevel(platform::cg::CGSConnectionID connection,
                                       platform::skylight::CGSSpaceID space,
                                       std::int32_t level) override;
    std::int32_t showSpaces(platform::cg::CGSConnectionID connection,
                            const platform::cf::ArrayRef& spaces) override;
    std::int32_t spaceAddWindowsAndRemoveFromSpaces(platform::cg::CGSConnectionID connection,
                                                    platform::skylight::CGSSpaceID space,
                                                    const platform::cf::ArrayRef& windows,
                                                    std::int32_t mask) override;

  private:
    void journal(const char* call, std::string name, int result);
    // Called with the kernel's lock held.
    std::optional<pid_t> runningProcess(platform::skylight::ProcessSerialNumber psn) const;
    Kernel& kernel_;
    SkyLight& skyLight_;
    WindowServer& windowServer_;
};

}  // namespace sim
