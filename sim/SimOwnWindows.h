// The application's own windows in the simulated window server: each window the system orders
// in gets a window number from the kernel (never one of an application window's) and a place in
// the kernel's one stack by its level (Kernel.h), is listed in
// the window list at its level (kCGWindowLayer is the level, kCGWindowAlpha the alpha shown at
// the time of the call, owner: the World's own application, else this process), and is drawn
// into the desktop picture (DesktopPicture.h). The pointer entry points route pointer input in
// global coordinates (top left origin) to the topmost visible own window under it that accepts
// mouse events, in that window's coordinates, hover leaving the window it left first; the
// simulated pointer connects to them.
//
// Not simulated: windows of other processes at levels above the normal one, a window's own
// Space (own windows show on every Space), key-window changes made by the window server, and
// window shadows in the window list.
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

class World;
class Installation;

class SimOwnWindows final : public platform::appkit::WindowServerConnection {
  public:
    explicit SimOwnWindows(World& world) : world_(world) {}

    // Puts a window-server connection for `world` in and answers it.
    static std::shared_ptr<SimOwnWindows> installInto(World& world, Installation& installation);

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

    // Pointer routing; main thread only.
    void pointerMoved(platform::cg::CGPoint global);
    void pointerDown(platform::cg::CGPoint global);
    void pointerUp(platform::cg::CGPoint global);
    void click(platform::cg::CGPoint global);
    void scrollWheel(platform::cg::CGPoint global, const platform::ui::ScrollEvent& event);
    // The window the pointer is over (0 for none).
    platform::cg::CGWindowID windowUnderPointer() const;

  private:
    struct Target {
        std::shared_ptr<platform::appkit::WindowContent> content;
        platform::cg::CGWindowID number = 0;
        platform::cg::CGPoint local{};
    };
    std::optional<Target> targetAt(platform::cg::CGPoint global) const;
    double mainDisplayHeight() const;

    World& world_;
    platform::cg::CGWindowID hovered_ = 0;  // main thread only
};

}  // namespace sim
