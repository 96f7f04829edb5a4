// Turns one window that discovery found into the library's record: a window of the
// screen-capture framework's list, once paired with its accessibility window, or an
// accessibility candidate. Fields come from the platform and from the record the store already
// holds for the window id; the preview is the stored one while it is fresh, otherwise one
// captured on the spot. Every call blocks on accessibility, window-server and capture calls, so
// discovery runs them on its serial queue.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGWindow.h"
#include "platform/sck/SCShareableContent.h"
#include "vexilo/discovery/CGWindowDescriptor.h"
#include "vexilo/discovery/CapturedWindow.h"
#include "vexilo/discovery/ScreenshotService.h"
#include "vexilo/discovery/WindowEnumerator.h"
#include "vexilo/discovery/WindowRepository.h"

namespace vexilo {

// An accessibility window that passed discovery's tests, with its window id and the
// window-server entry of that id.
struct AXCandidate {
    platform::ax::AXUIElementRef element;
    platform::cg::CGWindowID windowID = platform::cg::kCGNullWindowID;
    CGWindowDescriptor descriptor;
};

class DiscoveredWindowBuilder {
  public:
    using WindowIDSet = WindowRepository::WindowIDSet;

    // `repository` must not be null; it is only read.
    DiscoveredWindowBuilder(std::shared_ptr<const WindowRepository> repository,
                            ScreenshotService screenshotService)
        : repository_(std::move(repository)), screenshotService_(screenshotService) {}

    // The accessibility window of `window` among `elements`: the first whose get-window call
    // gives the window's id; else the first, in order, whose title matches the window's or whose
    // frame lies within 10 points of it on every side, passing over elements that the
    // get-window call names as another window.
    std::optional<platform::ax::AXUIElementRef> matchAXWindow(
        const platform::sck::SCWindow& window,
        std::span<const platform::ax::AXUIElementRef> elements) const;

    // The record of a screen-capture window; nothing when the application's window list cannot
    // be read, no accessibility window matches, or the match has neither a close nor a minimise
    // button.
    std::optional<CapturedWindow> buildFromSCK(
        const platform::sck::SCWindow& window,
        const platform::appkit::NSRunningApplication& application,
        const WindowIDSet& freshPreviewIDs) const;

    // The record of an accessibility candidate; `applicationElement` is the pass's element of
    // the application.
    CapturedWindow buildFromAX(const AXCandidate& candidate,
                               const platform::appkit::NSRunningApplication& application,
                               const platform::ax::AXUIElementRef& applicationElement,
                               const WindowIDSet& freshPreviewIDs) const;

    // Within this many points on each of x, y, width and height, a frame matches.
    static constexpr double kFrameMatchTolerance = 10.0;

  private:
    // Fills display, Space and times, then applies the preview rule.
    CapturedWindow complete(CapturedWindow::Fields fields, const WindowIDSet& freshPreviewIDs) const;
    bool matchesByTitleOrFrame(const platform::sck::SCWindow& window,
                               const platform::ax::AXUIElementRef& element) const;

    std::shared_ptr<const WindowRepository> repository_;
    ScreenshotService screenshotService_;
    WindowEnumerator enumerator_;
};

}  // namespace vexilo
