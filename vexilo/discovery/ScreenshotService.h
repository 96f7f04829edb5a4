// Captures the current image of a window through the window server's hardware capture, one
// window per call, gated by the service's and the library's headless flags and by the cached
// screen-capture answer; and a batch form that captures many windows with a bounded number of
// captures in flight.
#pragma once

#include <expected>
#include <unordered_map>
#include <vector>

#include "platform/cf/Image.h"
#include "platform/cg/CGWindow.h"
#include "platform/runtime/Task.h"
#include "vexilo/discovery/ScreenshotError.h"

namespace vexilo {

struct ScreenshotService {
    using CaptureMap = std::unordered_map<platform::cg::CGWindowID, platform::cf::ImageRef>;

    // A headless service never captures.
    bool headless = false;

    // The window's image. Blocks the calling thread for the length of the window-server call;
    // holds no lock and keeps no state, so it may run on any thread.
    std::expected<platform::cf::ImageRef, ScreenshotError> capture(
        platform::cg::CGWindowID windowID) const;

    // The images of the windows that could be captured, by window id; captures run on the shared
    // executor, at most `maxConcurrent` at a time (one at a time for 0 or less). Answers an empty
    // map at once when capturing is not allowed. The task keeps its own copy of the service.
    platform::runtime::Task<CaptureMap> captureWindows(
        std::vector<platform::cg::CGWindowID> windowIDs, int maxConcurrent) const;
};

}  // namespace vexilo
