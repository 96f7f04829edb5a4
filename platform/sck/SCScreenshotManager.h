// The screen-capture framework's single-image capture: a content filter naming one window
// (independent of the desktop around it), a stream configuration (output width and height in
// pixels, cursor, global clip display, the single window's shadow) and the request, answered
// later, on another queue, through a completion handler with an image or an error (or neither).
// Forwards to the installed screen-capture backend; with none installed the handler is called at
// once, on the caller's thread, with SCStreamErrorFailedToStart.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/cf/Image.h"
#include "platform/sck/SCShareableContent.h"

namespace platform::sck {

class SCContentFilter {
  public:
    // initWithDesktopIndependentWindow:
    explicit SCContentFilter(SCWindow window) : window_(std::move(window)) {}
    const SCWindow& window() const { return window_; }

  private:
    SCWindow window_;
};

// The settings the application changes; each starts at the framework's default.
class SCStreamConfiguration {
  public:
    std::size_t width() const { return width_; }
    void setWidth(std::size_t width) { width_ = width; }
    std::size_t height() const { return height_; }
    void setHeight(std::size_t height) { height_ = height; }
    bool showsCursor() const { return showsCursor_; }
    void setShowsCursor(bool shows) { showsCursor_ = shows; }
    bool ignoreGlobalClipDisplay() const { return ignoreGlobalClipDisplay_; }
    void setIgnoreGlobalClipDisplay(bool ignore) { ignoreGlobalClipDisplay_ = ignore; }
    bool ignoreShadowsSingleWindow() const { return ignoreShadowsSingleWindow_; }
    void setIgnoreShadowsSingleWindow(bool ignore) { ignoreShadowsSingleWindow_ = ignore; }

  private:
    std::size_t width_ = 1920;
    std::size_t height_ = 1080;
    bool showsCursor_ = true;
    bool ignoreGlobalClipDisplay_ = false;
    bool ignoreShadowsSingleWindow_ = false;
};

// Receives the image (null on error or when there is none) or the error.
using SCScreenshotCompletionHandler =
    std::function<void(cf::CGImageRef image, std::optional<SCStreamError> error)>;

struct SCScreenshotManager {
    // Returns at once; `completionHandler` is called exactly once.
    static void captureImageWithFilter(const SCContentFilter& filter,
                                       const SCStreamConfiguration& configuration,
                                       SCScreenshotCompletionHandler completionHandler);
};

}  // namespace platform::sck
