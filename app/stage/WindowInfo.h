// The application's record of one window: what a card shows, the thumbnail generator captures
// and the focus operation brings forward. A value; it holds a copy of the window library's
// record, never a reference into the library's store. Identified by `id`; no equality of its
// own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/stage/SkyLightWindowService.h"
#include "platform/cg/CGGeometry.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace vistrel {

class WindowInfo {
  public:
    struct Fields {
        platform::cg::CGWindowID id = 0;
        std::string title;
        platform::cg::CGRect frame{};
        bool isMinimized = false;
        bool isOnAnotherSpace = false;
        std::vector<WindowServerSpaceID> spaces;
        bool isActive = false;
        pid_t pid = 0;
        std::optional<vexilo::CapturedWindow> capturedWindow;
    };

    explicit WindowInfo(Fields fields) : f_(std::move(fields)) {}

    // The window number: the window server's, the library record's and a Stage Manager tile's.
    platform::cg::CGWindowID id() const { return f_.id; }
    // The library's title (an empty one included), else the application's name, else "Unknown".
    const std::string& title() const { return f_.title; }
    // Global, in points, origin at the top left of the primary screen.
    const platform::cg::CGRect& frame() const { return f_.frame; }
    bool isMinimized() const { return f_.isMinimized; }
    // On at least one Space, and on none of the displays' current Spaces.
    bool isOnAnotherSpace() const { return f_.isOnAnotherSpace; }
    // The Spaces that hold the window, as the window server lists them; may be empty.
    const std::vector<WindowServerSpaceID>& spaces() const { return f_.spaces; }
    // The front window of its application: the first one not minimised, in window-server order.
    bool isActive() const { return f_.isActive; }
    pid_t pid() const { return f_.pid; }
    // The library's record of the window; the window lists always fill it.
    const std::optional<vexilo::CapturedWindow>& capturedWindow() const {
        return f_.capturedWindow;
    }

  private:
    Fields f_;
};

}  // namespace vistrel
