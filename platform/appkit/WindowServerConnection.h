// The window server as the process's own windows reach it: each window is registered once and
// gets its window number, then tells the server its state after every change (frame, level,
// alpha with its running animation, ordering). The server composes the desktop from these
// states and draws a window's contents by asking the window itself (`WindowContent`), on the
// main thread. A host installs one for the process; the simulated machine provides it. Without
// one, windows keep their state and get no number (0).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "platform/observation/Animation.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/AnimatedValue.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/ViewHost.h"

namespace platform::appkit {

// A window's alpha, possibly on its way from one value to another: the toolkit's animated value,
// so that a window fades along the same curve as its views.
using AlphaState = platform::ui::AnimatedValue;

// What the window server knows of one of the process's windows. The frame is in the
// application framework's coordinates: points, origin at the bottom left of the main screen,
// y growing upwards.
struct WindowServerState {
    platform::cg::CGRect frame{};
    std::int32_t level = 0;
    bool visible = false;
    bool opaque = true;
    bool hasShadow = true;
    bool ignoresMouseEvents = false;
    std::uint64_t collectionBehavior = 0;
    AlphaState alpha;
    std::string title;
    bool visibleWithoutLogin = false;  // may show over the login and lock screens
};

// A window as the server calls back into it. Main thread only.
class WindowContent {
  public:
    virtual ~WindowContent() = default;
    // The window's pixels (its background and content view) at `scale` pixels per point; what
    // lies behind it is `backdrop`, for materials.
    virtual platform::cf::ImageRef renderContent(double scale,
                                                 const platform::ui::Backdrop* backdrop) = 0;
    // Pointer input in the window's coordinates (points, origin at its top left).
    virtual void pointerMoved(platform::cg::CGPoint point) = 0;
    virtual void pointerExited() = 0;
    virtual void pointerDown(platform::cg::CGPoint point) = 0;
    virtual void pointerUp(platform::cg::CGPoint point) = 0;
    virtual void scrollWheel(platform::cg::CGPoint point,
                             const platform::ui::ScrollEvent& event) = 0;
    // A key pressed while the window is the application's key window: its content's focused
    // view gets it (Tab moves the focus).
    virtual void keyDown(const platform::ui::KeyEvent& event) = 0;
    // The person dragged the window so that its frame's origin would be `origin` (framework
    // coordinates); answers whether the window moved there.
    virtual bool userDragged(platform::cg::CGPoint origin) {
        (void)origin;
        return false;
    }
};

class WindowServerConnection {
  public:
    virtual ~WindowServerConnection() = default;
    // Registers a window; answers its number (never 0).
    virtual platform::cg::CGWindowID createWindow(std::weak_ptr<WindowContent> content) = 0;
    // The window's new state; `raise` brings it in front of the windows of its level.
    virtual void updateWindow(platform::cg::CGWindowID number, const WindowServerState& state,
                              bool raise) = 0;
    // The window is gone for good.
    virtual void destroyWindow(platform::cg::CGWindowID number) = 0;
};

void installWindowServerConnection(std::shared_ptr<WindowServerConnection> connection);
std::shared_ptr<WindowServerConnection> installedWindowServerConnection();

}  // namespace platform::appkit
