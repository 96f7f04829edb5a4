// The images of windows that the preview panel shows: a plain thumbnail (the screen-capture
// framework for a window on another Space, else the library record's preview, else one capture
// shared by every caller that asks while it runs), and a full-size preview at a requested size
// that recognises a capture far smaller than the window (Stage Manager holds it in the strip)
// and answers it from the frame cache when it can; on the current Space it shares a running
// capture of the window the same way. Fills the frame cache ahead of time for an
// application that has just become active. Confined to the main thread; captures, accessibility
// measurements and the frame cache's stores (a blank test and a downscale of the whole capture)
// run on background workers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/stage/FullSizeFrameCache.h"
#include "app/stage/WindowInfo.h"
#include "app/stage/WindowLibrary.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"

namespace vistrel {

struct FullSizePreviewResult {
    enum class Kind { fresh, cachedFrame, tooSmall, unavailable };
    Kind kind = Kind::unavailable;
    // fresh: sized to the request; cachedFrame: sized to the frame's pixels.
    std::shared_ptr<const platform::appkit::NSImage> image;
    std::optional<platform::cg::CGSize> logicalSize;  // cachedFrame only
};

// Whether a capture of `image` is too small for a window of `size` points: under 30 % of either
// side (strict). Never for a side of the size at 0 or less.
bool isTooSmall(const platform::cf::CGImageRef& image, platform::cg::CGSize size);

// A frame side in points as a whole pixel count for a capture: truncated, at least 1; a side
// that is not finite gives 1, and one over 16384 is capped there.
std::size_t captureDimension(double points);

class ThumbnailGenerator : public std::enable_shared_from_this<ThumbnailGenerator> {
  public:
    using ImageTask = platform::runtime::Task<platform::cf::CGImageRef>;

    // What the generator reaches outside itself; the process's instance uses the library's
    // facade and the real Stage Manager cache.
    struct Services {
        std::function<bool()> stageManagerEnabled;
        std::shared_ptr<WindowLibrary> library;  // the prewarm's window lists
        std::optional<FullSizeFrameCache::Events> events;
        std::function<void(double)> setPreviewCacheDuration;
        FullSizeFrameCache::Clock clock = FullSizeFrameCache::systemClock;
    };

    static constexpr double cacheDuration = 5.0;
    static constexpr platform::runtime::Duration kPrewarmDelay = std::chrono::milliseconds(400);

    // The process's generator over `Vexilo::shared()`, made on first use on the main thread.
    static const std::shared_ptr<ThumbnailGenerator>& shared();
    // Runs the creation steps: the frame cache subscribed to the events, the library's preview
    // freshness set to 5 seconds, the activation observer registered. Main thread.
    static std::shared_ptr<ThumbnailGenerator> create(Services services);

    ImageTask thumbnail(WindowInfo window);
    platform::runtime::Task<FullSizePreviewResult> fullSizePreview(WindowInfo window,
                                                                   platform::cg::CGSize requested);

    FullSizeFrameCache& frameCache() { return *frameCache_; }
    const FullSizeFrameCache& frameCache() const { return *frameCache_; }
    bool hasInFlightCapture(platform::cg::CGWindowID id) const { return inFlight_.contains(id); }

    // The library's capture of the window away from the main thread, else the window server's
    // public capture; back on the caller's executor when done.
    static ImageTask captureWindowImage(platform::cg::CGWindowID windowID);
    static platform::cf::CGImageRef captureViaWindowList(platform::cg::CGWindowID windowID);
    // The screen-capture framework's capture of one window at its size in points.
    static ImageTask captureViaScreenCaptureKit(platform::cg::CGWindowID windowID);
    // The window's accessibility size in points; an accessibility call, never on the main
    // thread.
    static std::optional<platform::cg::CGSize> windowLogicalSize(const WindowInfo& window);

    void handleAppActivation(const platform::foundation::NSNotification& notification);
    platform::runtime::Task<void> prewarmActivatedApp(
        platform::appkit::NSRunningApplicationRef application);

    explicit ThumbnailGenerator(Services services);

  private:
    // The capture of the window that is running, joined, else a new one that later callers join
    // until it ends.
    ImageTask sharedCapture(platform::cg::CGWindowID id);
    ImageTask inFlightCaptureTask(platform::cg::CGWindowID windowID);
    void observeAppActivation();

    Services services_;
    std::unordered_map<platform::cg::CGWindowID,
                       platform::runtime::JoinHandle<platform::cf::CGImageRef>>
        inFlight_;  // main thread
    // Shared with the background stores (see fullSizePreview), which may outlast a request.
    std::shared_ptr<FullSizeFrameCache> frameCache_;
    platform::foundation::NSObjectProtocol activationObserver_;
};

}  // namespace vistrel
