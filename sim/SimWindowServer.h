// The window-server backend of the simulated machine: the window list, the main connection,
// Spaces of windows, window levels and titles, and the hardware capture, from a World's windows
// and Spaces. Journals every call under the area "cg" (the window, when one is named; for a
// capture the first window and "options=0x..." as the name).
//
// The connection is one fixed number; a call on another connection fails as on a dead one
// (no answer, kCGErrorInvalidConnection). A window list entry carries kCGWindowNumber,
// kCGWindowName (when the window server knows a title), kCGWindowBounds, kCGWindowOwnerPID,
// kCGWindowOwnerName, kCGWindowLayer, kCGWindowAlpha and kCGWindowIsOnscreen (a Boolean).
// Only kCGWindowListOptionOnScreenOnly changes which windows are listed. A capture draws each
// window it can find (closed windows and failing ones give no image) and answers null when it
// has no image at all; it costs its latency after the World's lock is released. It does not
// simulate the screen-recording grant: every capture is allowed. The application's own windows
// (SimOwnWindows.h) are listed too; the whole list is ordered by level, front to back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/cg/WindowServerBackend.h"

namespace sim {

class World;

// The number CGSMainConnectionID answers in the simulated machine.
inline constexpr platform::cg::CGSConnectionID kSimConnectionID = 0x2A03;

class SimWindowServer final : public platform::cg::WindowServerBackend {
  public:
    explicit SimWindowServer(World& world) : world_(world) {}

    platform::cf::ArrayRef copyWindowInfo(platform::cg::CGWindowListOption option,
                                          platform::cg::CGWindowID relativeToWindow) override;
    platform::cg::CGSConnectionID mainConnectionID() override;
    platform::cf::ArrayRef copySpacesForWindows(platform::cg::CGSConnectionID connection,
                                                platform::cg::CGSSpaceMask mask,
                                                const platform::cf::ArrayRef& windows) override;
    platform::cg::CGError getWindowLevel(platform::cg::CGSConnectionID connection,
                                         platform::cg::CGWindowID window,
                                         platform::cg::CGWindowLevel& level) override;
    platform::cg::CGError copyWindowProperty(platform::cg::CGSConnectionID connection,
                                             platform::cg::CGWindowID window, std::string_view key,
                                             platform::cf::TypeRef& value) override;
    platform::cf::ArrayRef hwCaptureWindowList(platform::cg::CGSConnectionID connection,
                                               std::span<const platform::cg::CGWindowID> windows,
                                               std::uint32_t options) override;

  private:
    // The application's own windows as window-list entries with their levels. Called with the
    // World's lock held (takes the own windows' lock after it).
    void appendOwnWindows(bool onScreenOnly,
                          std::vector<std::pair<std::int64_t, platform::cf::TypeRef>>& out) const;
    // A call about one window: a foreign connection fails, then an override answers (an error,
    // or a value handed to `fromOverride`), then the window (`fromWindow`); no window is
    // kCGErrorIllegalArgument. Journals the call.
    template <class FromOverride, class FromWindow>
    platform::cg::CGError answerForWindow(const char* call,
                                          platform::cg::CGSConnectionID connection,
                                          platform::cg::CGWindowID window, std::string name,
                                          FromOverride fromOverride, FromWindow fromWindow);

    World& world_;
};

}  // namespace sim
