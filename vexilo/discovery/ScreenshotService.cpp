/*
 * Captures window images through the window server, but only when neither the service nor the
 * library is headless and the cached screen-capture answer is granted. A single capture asks
 * captureWindowList for one window and returns the first image. The batch form checks the same
 * gate once, then runs a task group. In that group, one child per id calls the single capture on
 * its own copy of the service, and the parent task alone gathers the non-null images into a map
 * keyed by window id.
 */
#include "vexilo/discovery/ScreenshotService.h"

#include <utility>

#include "platform/runtime/TaskGroup.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/SystemPermissions.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace vexilo {

namespace {

using platform::cg::CGWindowID;
using platform::runtime::Task;
using platform::runtime::TaskGroup;

// One child's answer: the window and its image, null when its capture failed.
using Captured = std::pair<CGWindowID, platform::cf::ImageRef>;

bool captureAllowed(const ScreenshotService& service) {
    return !service.headless && !isLibraryHeadless();
}

// Any capture error, denial included, becomes a null image rather than a failed child, so one bad
// window never ends the batch.
Task<Captured> captureChild(ScreenshotService service, CGWindowID windowID) {
    auto image = service.capture(windowID);
    Captured captured(windowID, image ? std::move(*image) : nullptr);
    co_return captured;
}

// A null image is skipped, so a window whose capture failed is simply absent from the map; a
// repeated id keeps the image of whichever child finished last.
void collect(ScreenshotService::CaptureMap& images, Captured captured) {
    if (captured.second) images.insert_or_assign(captured.first, std::move(captured.second));
}

// Adds one child per id, waiting for one to finish whenever the limit is reached, then waits
// for the rest. Only this task touches the map, between its waits.
Task<ScreenshotService::CaptureMap> captureInGroup(TaskGroup<Captured>& group,
                                                   ScreenshotService service,
                                                   std::vector<CGWindowID> windowIDs,
                                                   int maxConcurrent) {
    ScreenshotService::CaptureMap images;
    int inFlight = 0;
    for (CGWindowID windowID : windowIDs) {
        // With a limit of 2 and ids a, b, c: a and b are added, then before c one of them is
        // awaited and collected, so c runs alongside only one other.
        if (inFlight >= maxConcurrent) {
            // Waiting on a group without children answers at once, so a limit of 0 or less
            // still lets one capture run.
            auto finished = co_await group.next();
            if (finished) {
                collect(images, std::move(*finished));
                --inFlight;
            }
        }
        group.addChild(captureChild(service, windowID));
        ++inFlight;
    }
    // Drains until next answers none, which happens once the group has no children left.
    for (;;) {
        auto finished = co_await group.next();
        if (!finished) break;
        collect(images, std::move(*finished));
    }
    co_return images;
}

Task<ScreenshotService::CaptureMap> captureBatch(ScreenshotService service,
                                                 std::vector<CGWindowID> windowIDs,
                                                 int maxConcurrent) {
    if (!captureAllowed(service) || !cachedScreenCaptureAccess()) {
        co_return ScreenshotService::CaptureMap();
    }
    auto body = [service, windowIDs = std::move(windowIDs),
                 maxConcurrent](TaskGroup<Captured>& group) {
        return captureInGroup(group, service, windowIDs, maxConcurrent);
    };
    auto images = co_await platform::runtime::withTaskGroup<Captured>(std::move(body));
    co_return images;
}

}  // namespace

std::expected<platform::cf::ImageRef, ScreenshotError> ScreenshotService::capture(
    CGWindowID windowID) const {
    if (!captureAllowed(*this) || !cachedScreenCaptureAccess()) {
        return std::unexpected(ScreenshotError::permissionDenied);
    }
    const CGWindowID windows[] = {windowID};
    const auto images = captureWindowList(
        mainConnectionID(), windows, CaptureOptions{CaptureOptions::bit11, CaptureOptions::bit9});
    if (!images || images->empty()) return std::unexpected(ScreenshotError::captureFailure);
    return images->front();
}

Task<ScreenshotService::CaptureMap> ScreenshotService::captureWindows(
    std::vector<CGWindowID> windowIDs, int maxConcurrent) const {
    return captureBatch(*this, std::move(windowIDs), maxConcurrent);
}

}  // namespace vexilo
