/*
 * Produces window images for the preview panel. thumbnail tries the screen-capture framework for
 * windows on other Spaces, then the library record's cached preview, then sharedCapture, which
 * keeps one running capture per window id in inFlight_ that later callers join. fullSizePreview
 * adds Stage Manager handling: it measures the window through accessibility, and when the capture
 * is under 30 % of that size it answers from the frame cache; otherwise it stores the capture for
 * later. Captures, measurements and stores run on the global executor and resume on the caller's.
 * App activations trigger a delayed prewarm that fills the frame cache for the new front
 * application's windows.
 */
#include "app/stage/ThumbnailGenerator.h"

#include <cmath>
#include <utility>

#include "app/stage/AXFrame.h"
#include "app/stage/StageManagerState.h"
#include "app/stage/WindowLists.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/cg/CGWindowImage.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/runtime/Continuation.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Sleep.h"
#include "platform/sck/SCScreenshotManager.h"
#include "platform/sck/SCShareableContent.h"
#include "vexilo/discovery/ScreenshotService.h"

namespace vistrel {

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace sck = platform::sck;
namespace rt = platform::runtime;
using platform::appkit::NSImage;

namespace {

constexpr double kTooSmallRatio = 0.3;
constexpr std::size_t kMaxCaptureDimension = 16384;

// Frames are cached per process id and window id; the pid is narrowed to the cache's 32-bit key
// type.
FullSizeFrameCache::Key keyOf(const WindowInfo& window) {
    return {static_cast<std::int32_t>(window.pid()), window.id()};
}

std::shared_ptr<const NSImage> imageOfSize(cf::CGImageRef image, cg::CGSize size) {
    return std::make_shared<const NSImage>(std::move(image), size);
}

cg::CGSize pixelSize(const cf::CGImageRef& image) {
    return {static_cast<double>(cf::CGImageGetWidth(image)),
            static_cast<double>(cf::CGImageGetHeight(image))};
}

// The background worker's side of a capture: the library's capture, else the public one.
rt::Task<cf::CGImageRef> captureOffMainThread(cg::CGWindowID windowID) {
    // The service's result may be empty or hold a null image; in either case the window-list
    // capture is the fallback.
    vexilo::ScreenshotService service;
    service.headless = false;
    auto captured = service.capture(windowID);
    if (captured && *captured) co_return *captured;
    co_return ThumbnailGenerator::captureViaWindowList(windowID);
}

rt::Task<std::optional<cg::CGSize>> measureOffMainThread(WindowInfo window) {
    co_return ThumbnailGenerator::windowLogicalSize(window);
}

// Runs the measurement on a background worker and comes back to the caller's executor.
rt::Task<std::optional<cg::CGSize>> measure(WindowInfo window) {
    // Spawned on the global executor so the accessibility call stays off the main thread; the
    // await resumes on the caller's executor.
    auto handle = rt::spawn(rt::globalExecutor(), measureOffMainThread(std::move(window)));
    auto size = co_await handle;
    co_return size;
}

// The store's blank test and downscale read every pixel of a full-size capture, milliseconds of
// work for a large window: they run on a background worker, and the caller resumes once the
// frame is in the cache. The task holds the cache, which may be entered from any thread.
rt::Task<void> storeOffMainThread(std::shared_ptr<FullSizeFrameCache> cache, cf::CGImageRef image,
                                  FullSizeFrameCache::Key key, cg::CGSize size) {
    // The closure owns a reference to the cache, so a store keeps running even if the generator is
    // destroyed meanwhile; storeFrame's result is not needed here.
    auto handle = rt::spawnFn(
        rt::globalExecutor(),
        [cache = std::move(cache), image = std::move(image), key, size]() -> rt::Task<void> {
            (void)cache->storeFrame(image, key, size);
            co_return;
        });
    co_await handle;
}

}  // namespace

bool isTooSmall(const cf::CGImageRef& image, cg::CGSize size) {
    // The negated tests also reject NaN sides. Example: for a window of 1000 × 800 points and a
    // capture of 250 × 700 pixels, 1000 × 0.3 = 300 > 250, so it is too small.
    if (!(size.width > 0) || !(size.height > 0)) return false;
    const auto width = static_cast<double>(cf::CGImageGetWidth(image));
    const auto height = static_cast<double>(cf::CGImageGetHeight(image));
    return size.width * kTooSmallRatio > width || size.height * kTooSmallRatio > height;
}

std::size_t captureDimension(double points) {
    // Example: 0.5 gives 1, 1280.7 truncates to 1280, 20000 is capped at 16384, and NaN or
    // infinity gives 1.
    if (!std::isfinite(points) || points < 1) return 1;
    if (points >= static_cast<double>(kMaxCaptureDimension)) return kMaxCaptureDimension;
    return static_cast<std::size_t>(points);
}

ThumbnailGenerator::ThumbnailGenerator(Services services)
    : services_(std::move(services)),
      frameCache_(std::make_shared<FullSizeFrameCache>(services_.events, services_.clock)) {}

std::shared_ptr<ThumbnailGenerator> ThumbnailGenerator::create(Services services) {
    // Without an injected test, the process-wide cached preference is used.
    if (!services.stageManagerEnabled) services.stageManagerEnabled = isStageManagerEnabled;
    auto generator = std::make_shared<ThumbnailGenerator>(std::move(services));
    if (generator->services_.setPreviewCacheDuration) {
        generator->services_.setPreviewCacheDuration(cacheDuration);
    }
    // Registered after make_shared: weak_from_this is empty inside the constructor, so the
    // observer could never reach the generator.
    generator->observeAppActivation();
    return generator;
}

ThumbnailGenerator::ImageTask ThumbnailGenerator::thumbnail(WindowInfo window) {
    // A null result from the framework falls through to the cached preview and then to an ordinary
    // capture.
    if (window.isOnAnotherSpace()) {
        auto image = co_await captureViaScreenCaptureKit(window.id());
        if (image) co_return image;
    }
    if (window.capturedWindow() && window.capturedWindow()->cachedPreview()) {
        co_return window.capturedWindow()->cachedPreview();
    }
    auto image = co_await sharedCapture(window.id());
    co_return image;
}

ThumbnailGenerator::ImageTask ThumbnailGenerator::sharedCapture(cg::CGWindowID id) {
    // Look-up and insertion both run before the first suspension, so two callers can never start
    // two captures of one window.
    auto running = inFlight_.find(id);
    if (running == inFlight_.end()) {
        // No suspension between the look-up and the insertion: one capture per window.
        auto handle = rt::spawnFn(rt::mainQueue(), [self = shared_from_this(), id]() -> ImageTask {
            return self->inFlightCaptureTask(id);
        });
        running = inFlight_.emplace(id, handle).first;
        // If the task finished during the spawn, its erase ran before this emplace, so the
        // finished handle just inserted is removed here instead.
        if (handle.isFinished()) inFlight_.erase(running);
        auto image = co_await handle;
        co_return image;
    }
    // The handle is copied, so the running task can erase its map entry while this caller still
    // awaits it.
    auto shared = running->second;
    auto image = co_await shared;
    co_return image;
}

ThumbnailGenerator::ImageTask ThumbnailGenerator::inFlightCaptureTask(cg::CGWindowID windowID) {
    std::weak_ptr<ThumbnailGenerator> weak = weak_from_this();
    auto image = co_await captureWindowImage(windowID);
    // Erased only after the capture ends, so later callers start a new capture instead of joining
    // a finished one; if the generator is already gone, there is no map to update.
    if (const auto self = weak.lock()) self->inFlight_.erase(windowID);
    co_return image;
}

ThumbnailGenerator::ImageTask ThumbnailGenerator::captureWindowImage(cg::CGWindowID windowID) {
    auto handle = rt::spawn(rt::globalExecutor(), captureOffMainThread(windowID));
    auto image = co_await handle;
    co_return image;
}

cf::CGImageRef ThumbnailGenerator::captureViaWindowList(cg::CGWindowID windowID) {
    // Null bounds capture the window's own bounds; the options leave out framing and capture at
    // nominal resolution rather than the backing scale.
    return cg::CGWindowListCreateImage(
        cg::CGRectNull, cg::kCGWindowListOptionIncludingWindow, windowID,
        cg::kCGWindowImageBoundsIgnoreFraming | cg::kCGWindowImageNominalResolution);
}

ThumbnailGenerator::ImageTask ThumbnailGenerator::captureViaScreenCaptureKit(
    cg::CGWindowID windowID) {
    auto askContent = [](rt::Continuation<sck::SCShareableContentRef> continuation) {
        sck::SCShareableContent::getShareableContentExcludingDesktopWindows(
            false, false,
            [continuation](sck::SCShareableContentRef content,
                           std::optional<sck::SCStreamError> error) mutable {
                // Any error resumes with null, so the caller sees a missing result, not an
                // exception.
                continuation.resume(error ? nullptr : std::move(content));
            });
    };
    auto content =
        co_await rt::withContinuation<sck::SCShareableContentRef>("shareableContent", askContent);
    if (!content) co_return nullptr;
    const sck::SCWindow* window = nullptr;
    // The pointer points into content's window list, which stays alive in this frame until the
    // capture completes.
    for (const auto& candidate : content->windows()) {
        if (candidate.windowID() == windowID) {
            window = &candidate;
            break;
        }
    }
    if (!window) co_return nullptr;
    sck::SCContentFilter filter(*window);
    sck::SCStreamConfiguration configuration;
    // The point size becomes the pixel size, so the capture has one pixel per point.
    configuration.setWidth(captureDimension(window->frame().size.width));
    configuration.setHeight(captureDimension(window->frame().size.height));
    configuration.setShowsCursor(false);
    configuration.setIgnoreGlobalClipDisplay(true);
    configuration.setIgnoreShadowsSingleWindow(true);
    // Captured by reference: filter and configuration live in this coroutine frame until the await
    // below returns.
    auto capture = [&filter, &configuration](rt::Continuation<cf::CGImageRef> continuation) {
        sck::SCScreenshotManager::captureImageWithFilter(
            filter, configuration,
            [continuation](cf::CGImageRef image, std::optional<sck::SCStreamError> error) mutable {
                continuation.resume(error ? nullptr : std::move(image));
            });
    };
    auto image = co_await rt::withContinuation<cf::CGImageRef>("captureImage", capture);
    co_return image;
}

std::optional<cg::CGSize> ThumbnailGenerator::windowLogicalSize(const WindowInfo& window) {
    if (window.isMinimized() || !window.capturedWindow()) return std::nullopt;
    const auto frame = axFrame(window.capturedWindow()->axElement());
    // The negated tests reject zero, negative and NaN sides.
    if (!frame || !(frame->size.width > 0) || !(frame->size.height > 0)) return std::nullopt;
    return frame->size;
}

rt::Task<FullSizePreviewResult> ThumbnailGenerator::fullSizePreview(WindowInfo window,
                                                                    cg::CGSize requested) {
    using Kind = FullSizePreviewResult::Kind;
    // With Stage Manager off there is no strip to shrink windows, so the record's frame serves as
    // the reference; a too-small capture gives the default unavailable result.
    if (!services_.stageManagerEnabled()) {
        auto image = co_await thumbnail(window);
        if (!image) co_return FullSizePreviewResult{};
        const cg::CGSize frame = window.frame().size;
        if (frame.width > 0 && frame.height > 0 && isTooSmall(image, frame)) {
            co_return FullSizePreviewResult{};
        }
        co_return FullSizePreviewResult{Kind::fresh, imageOfSize(image, requested), {}};
    }
    const bool onAnotherSpace = window.isOnAnotherSpace();
    cf::CGImageRef image;
    if (onAnotherSpace) {
        image = co_await thumbnail(window);
    } else {
        // Joins a capture already running for the window (a card whose size changed asks again
        // at once while its earlier request is still out): one capture answers both.
        image = co_await sharedCapture(window.id());
    }
    if (!image) co_return FullSizePreviewResult{};
    // Measured after the capture, so the reference size is taken when the capture has just been
    // made.
    auto size = co_await measure(window);
    if (size && isTooSmall(image, *size)) {
        // A capture this small is taken as the shrunken strip image; an earlier full-size frame of
        // the same window at this size replaces it, else the result is tooSmall with no image.
        auto entry = frameCache_->lookupFrame(keyOf(window), *size);
        if (!entry) co_return FullSizePreviewResult{Kind::tooSmall, nullptr, {}};
        co_return FullSizePreviewResult{Kind::cachedFrame,
                                        imageOfSize(entry->image, pixelSize(entry->image)),
                                        entry->logicalSize};
    }
    // Only measured captures on the current Space are stored, and the store completes before the
    // fresh result is returned.
    if (size && !onAnotherSpace)
        co_await storeOffMainThread(frameCache_, image, keyOf(window), *size);
    co_return FullSizePreviewResult{Kind::fresh, imageOfSize(image, requested), {}};
}

void ThumbnailGenerator::observeAppActivation() {
    auto& centre = platform::appkit::NSWorkspace::shared().notificationCenter();
    activationObserver_ = centre.addObserverForName(
        std::string(platform::appkit::NSWorkspaceDidActivateApplicationNotification), nullptr,
        platform::foundation::NSOperationQueue::mainQueue(),
        [weak = weak_from_this()](const platform::foundation::NSNotification& notification) {
            if (const auto self = weak.lock()) self->handleAppActivation(notification);
        });
}

void ThumbnailGenerator::handleAppActivation(
    const platform::foundation::NSNotification& notification) {
    const auto* application = notification.userInfoValue<platform::appkit::NSRunningApplicationRef>(
        platform::appkit::NSWorkspaceApplicationKey);
    // A notification without the application key, or with a null application, starts nothing.
    if (!application || !*application) return;
    // The task holds the generator weakly; if the generator is gone by the time it runs, nothing
    // happens.
    rt::spawnFn(rt::mainQueue(), [weak = weak_from_this(), app = *application]() -> rt::Task<void> {
        const auto self = weak.lock();
        if (!self) co_return;
        co_await self->prewarmActivatedApp(app);
    });
}

rt::Task<void> ThumbnailGenerator::prewarmActivatedApp(
    platform::appkit::NSRunningApplicationRef application) {
    const bool slept = co_await rt::sleep(kPrewarmDelay);
    (void)slept;  // an interrupted sleep changes nothing
    // The wait comes first, so the library is checked after the delay.
    if (!services_.library) co_return;
    auto windows = co_await windowsForApp(services_.library, application);
    for (const WindowInfo& window : windows) {
        // Minimized windows and windows on other Spaces are skipped.
        if (window.isMinimized() || window.isOnAnotherSpace()) continue;
        // Uses captureWindowImage directly, so prewarm captures neither join nor register in
        // inFlight_.
        auto image = co_await captureWindowImage(window.id());
        if (!image) continue;
        auto size = co_await measure(window);
        if (!size) continue;
        // A capture already under 30 % of the window is not stored, so it never replaces a
        // full-size frame.
        if (!isTooSmall(image, *size))
            co_await storeOffMainThread(frameCache_, image, keyOf(window), *size);
    }
}

}  // namespace vistrel
