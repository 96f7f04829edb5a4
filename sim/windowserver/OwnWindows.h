// The application's own windows in the simulated window server: each window the system orders
// in gets a window number from the kernel (never one of an application window's) and a place in
// the kernel's one stack by its level (Kernel.h), is listed in
// the window list at its level (kCGWindowLayer is the level, kCGWindowAlpha the alpha shown at
// the time of the call, owner: the machine's own application, else this process), and is drawn
// into the desktop picture (DesktopPicture.h). Input reaches them through the input dispatcher
// (input/Input.h), which asks the kernel's one hit test.
//
// Not simulated: a window's own Space (own windows show on every Space), key-window changes
// made by the window server, and window shadows in the window list.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/WindowServerConnection.h"
#include "platform/cg/CGGeometry.h"
#include "sim/Kernel.h"

namespace sim {

class Installation;

class OwnWindows final : public platform::appkit::WindowServerConnection {
  public:
    explicit OwnWindows(Kernel& kernel) : kernel_(kernel) {}

    // Puts a window-server connection for the kernel in and answers it; the own windows of the
    // last installation go.
    static std::shared_ptr<OwnWindows> installInto(Kernel& kernel, Installation& installation);

    platform::cg::CGWindowID createWindow(
        std::weak_ptr<platform::appkit::WindowContent> content) override;
    void updateWindow(platform::cg::CGWindowID number,
                      const platform::appkit::WindowServerState& state, bool raise) override;
    void destroyWindow(platform::cg::CGWindowID number) override;

    // Every registered window, front to back: higher levels first, then the one raised last (the
    // kernel keeps them).
    std::vector<OwnWindow> windows() const;
    std::vector<OwnWindow> visibleWindows() const;
    std::optional<OwnWindow> window(platform::cg::CGWindowID number) const;
    // A window's frame in global coordinates (origin top left of the main display).
    platform::cg::CGRect globalFrame(const platform::appkit::WindowServerState& state) const;

  private:
    double mainDisplayHeight() const;

    Kernel& kernel_;
};

}  // namespace sim
