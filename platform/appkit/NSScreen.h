// The screens as the application framework lists them: an ordered list (the primary screen, with
// the menu bar, first), each with its frame and the visible frame left by the menu bar, in
// screen coordinates whose origin is the bottom left of the primary screen; and the main screen,
// which there may not be. The answers come from the screen backend installed for the process
// (the simulated machine's displays); with none installed there is no screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cg/CGDisplay.h"
#include "platform/cg/CGGeometry.h"

namespace platform::appkit {

using NSRect = platform::cg::CGRect;

class NSScreen {
  public:
    NSScreen(NSRect frame, NSRect visibleFrame, platform::cg::CGDirectDisplayID displayID = 0)
        : frame_(frame), visibleFrame_(visibleFrame), displayID_(displayID) {}

    const NSRect& frame() const { return frame_; }
    const NSRect& visibleFrame() const { return visibleFrame_; }
    platform::cg::CGDirectDisplayID displayID() const { return displayID_; }

    using List = std::shared_ptr<const std::vector<NSScreen>>;
    // The screens in order; an empty list when there is none. The list is shared and immutable:
    // reading it again after a change of the screens gives a new list. Cheap when nothing has
    // changed (no lock, no allocation); any thread.
    static List screens();
    // The main screen, when there is one.
    static std::optional<NSScreen> mainScreen();

    friend bool operator==(const NSScreen&, const NSScreen&) = default;

  private:
    NSRect frame_;
    NSRect visibleFrame_;
    platform::cg::CGDirectDisplayID displayID_;
};

struct ScreenConfiguration {
    std::vector<NSScreen> screens;
    std::optional<std::size_t> mainScreen;  // an index into `screens`
};

class ScreenBackend {
  public:
    virtual ~ScreenBackend() = default;
    virtual ScreenConfiguration screens() = 0;
};

// Installs the process's screen backend; nullptr uninstalls it.
void installScreenBackend(std::shared_ptr<ScreenBackend> backend);
std::shared_ptr<ScreenBackend> installedScreenBackend();
// The backend tells that its screens changed; the next read asks it again.
void screensDidChange();

}  // namespace platform::appkit
