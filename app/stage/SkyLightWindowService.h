// The application's connection to the window server and the answers it reads through the
// window server's undocumented calls: the Space ids of every display, the current Space of each
// display, the Spaces of one window, and the order in which the window server lists windows.
// Every failure and every answer of the wrong shape becomes an empty list or set; nothing is
// logged. Synchronous; the application calls it on the main thread.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/cg/CGSWindowServer.h"
#include "vexilo/discovery/CapturedWindow.h"

namespace vistrel {

using WindowServerSpaceID = std::uint64_t;

class SkyLightWindowService {
  public:
    // Window number to its position in the window server's list, counted from 0.
    using PositionTable = std::unordered_map<platform::cg::CGWindowID, std::int64_t>;
    // The position of a window the window server does not list.
    static constexpr std::int64_t kUnlistedPosition = 9999;

    // The process's service, made by the first use (also when first uses race), never destroyed.
    static const SkyLightWindowService& shared();

    // Takes the main connection now. Tests make their own.
    SkyLightWindowService();

    // The window server's main connection id, as taken when the service was made.
    const platform::cg::CGSConnectionID connection;

    // Every Space of every display: displays in the description's order, Spaces in their order
    // within a display; an id listed twice comes twice.
    std::vector<WindowServerSpaceID> allSpaceIDs() const;
    // A copy of `records` in the window server's front-to-back order (stable: records of equal
    // position, the unlisted ones among them, keep their given order).
    std::vector<vexilo::CapturedWindow> sortByWindowServerOrder(
        const std::vector<vexilo::CapturedWindow>& records) const;
    // The comparison of the sort: `a` before `b` when its position is smaller.
    static bool windowOrderLess(const PositionTable& positions, const vexilo::CapturedWindow& a,
                                const vexilo::CapturedWindow& b);
    // The current Space of each display.
    std::set<WindowServerSpaceID> currentSpaceIDs() const;
    // The Spaces that hold the window, in the window server's order.
    std::vector<WindowServerSpaceID> windowSpaceIDs(platform::cg::CGWindowID window) const;

  private:
    // The window server's list of the windows of all Spaces, as a position table of the
    // records' windows that it lists.
    PositionTable windowPositions(const std::vector<vexilo::CapturedWindow>& records) const;
};

}  // namespace vistrel
