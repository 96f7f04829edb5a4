/*
 * Backs the platform's display query and the application framework's screen list with the kernel's
 * displays. DisplayBackend answers rectangle queries and journals them; ScreenBackend rebuilds the
 * screen list on every call, reading the main screen index from its Displays. The setters change
 * kernel state under the kernel's lock and notify the framework only after releasing it, so any
 * refetch through screens() can take the lock again.
 */
#include "sim/displays/Displays.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/appkit/NSScreen.h"
#include "platform/cg/CGDisplay.h"
#include "platform/cg/CoordinateFlip.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace appkit = platform::appkit;
namespace cg = platform::cg;

class Displays::DisplayBackend final : public cg::DisplayBackend {
  public:
    explicit DisplayBackend(Kernel& kernel) : kernel_(kernel) {}

    // Appends, without clearing out, every display whose frame intersects rect, in the kernel's
    // order; returns success even when none match.
    cg::CGError displaysWithRect(const CGRect& rect,
                                 std::vector<cg::CGDirectDisplayID>& out) override {
        auto lock = kernel_.lock();
        for (const DisplayState& display : kernel_.displaysLocked()) {
            if (cg::CGRectIntersectsRect(display.frame, rect)) out.push_back(display.id);
        }
        kernel_.record({"cg", "CGGetDisplaysWithRect", 0, "", std::nullopt, cg::describe(rect),
                        cg::kCGErrorSuccess});
        return cg::kCGErrorSuccess;
    }

  private:
    Kernel& kernel_;
};

class Displays::ScreenBackend final : public appkit::ScreenBackend {
  public:
    ScreenBackend(Kernel& kernel, Displays& displays) : kernel_(kernel), displays_(displays) {}

    appkit::ScreenConfiguration screens() override {
        auto lock = kernel_.lock();
        appkit::ScreenConfiguration out;
        const double height = kernel_.mainDisplayHeightLocked();
        for (const DisplayState& display : kernel_.displaysLocked()) {
            // Standardised first so a frame with a negative size flips as its positive equivalent,
            // then flipped against the main display's height.
            const CGRect frame = cg::flip(cg::CGRectStandardize(display.frame), height);
            CGRect visible = frame;
            // Only the height shrinks; after the flip the origin is the bottom edge, so the top
            // strip is removed, e.g. 982 points gives 958, and a display under 24 points gets 0.
            visible.size.height = std::max(0.0, frame.size.height - kMenuBarHeight);
            out.screens.emplace_back(frame, visible, display.id);
        }
        // Read under the same lock setMainScreen writes it under.
        out.mainScreen = displays_.mainScreen_;
        return out;
    }

  private:
    Kernel& kernel_;
    Displays& displays_;
};

void Displays::installInto(Installation& installation) {
    installation.put(std::make_shared<DisplayBackend>(kernel_), cg::installDisplayBackend,
                     cg::installedDisplayBackend);
    installation.put(std::make_shared<ScreenBackend>(kernel_, *this), appkit::installScreenBackend,
                     appkit::installedScreenBackend);
}

void Displays::setDisplays(const std::vector<CGRect>& frames) {
    {
        auto lock = kernel_.lock();
        std::vector<DisplayState> displays;
        for (const CGRect& frame : frames) {
            // Ids are positions counted from 1: the first frame is display 1, the third display 3.
            displays.push_back({static_cast<cg::CGDirectDisplayID>(displays.size() + 1), frame});
        }
        kernel_.setDisplaysLocked(std::move(displays));
    }
    // The screens of the application framework are made from the displays.
    appkit::screensDidChange();
}

std::vector<DisplayState> Displays::all() const {
    auto lock = kernel_.lock();
    return kernel_.displaysLocked();
}

void Displays::setMainScreen(std::optional<std::size_t> index) {
    {
        auto lock = kernel_.lock();
        mainScreen_ = index;
    }
    // Notified outside the lock, as in setDisplays.
    appkit::screensDidChange();
}

}  // namespace sim
