/*
 * Answers the simulated machine's two window-capture calls from the World's windows, and sizes a
 * window's picture when Stage Manager holds its application in the strip. Each call takes the
 * World's lock to count or record the request, find the window, check the Screen Recording grant
 * and journal the outcome. It then releases the lock before waiting out the latency and drawing.
 * createWindowImage blocks its caller and draws through drawnForCapture, so it gets tile-sized
 * pictures. captureImage queues its reply on answers_ and draws the window at the configured size.
 */
#include "sim/SimWindowCapture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/runtime/Runtime.h"
#include "sim/SimScreenCapture.h"
#include "sim/SimWindowServer.h"
#include "sim/World.h"
#include "sim/stagemanager/StageManager.h"

namespace sim {

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace sck = platform::sck;

namespace {

constexpr double kTileImageWidth = 156, kTileImageHeight = 112;

}  // namespace

DrawnWindow SimWindowCapture::drawnForCapture(World& world, const WindowState& w) {
    DrawnWindow drawn = drawnWindow(w, world.findProcess(w.pid)->state.colour);
    // The strip is refreshed before its tiles are read, so the tile test below matches the World's
    // current windows.
    world.stageManager().refreshLocked();
    // Whole pixels of the window: what a picture of it at its own size has.
    const double width = std::floor(std::min(drawn.width, 1e9));
    const double height = std::floor(std::min(drawn.height, 1e9));
    // Sides under one whole pixel skip the tile sizing, which keeps the divisions below from
    // dividing by zero; such a picture keeps its own size.
    if (world.stageManager().stateLocked().enabled &&
        world.stageManager().stateLocked().tiles.contains(w.pid) && width >= 1 && height >= 1) {
        // The tile's picture: the whole window made small.
        const double scale = std::min({kTileImageWidth / width, kTileImageHeight / height, 1.0});
        // The floor of 1 keeps a thin window visible: a 2000 by 1 window scales by 0.078 to 156 by
        // 0.078, and its height is raised to 1.
        drawn.imageWidth = static_cast<std::size_t>(std::max(1.0, std::floor(width * scale)));
        drawn.imageHeight = static_cast<std::size_t>(std::max(1.0, std::floor(height * scale)));
    }
    return drawn;
}

void SimWindowCapture::noteThread(World& world, bool frameRead) {
    world.capture().noteThreadLocked(frameRead);
}

cf::CGImageRef SimWindowServer::createWindowImage(cg::CGRect, cg::CGWindowListOption listOption,
                                                  cg::CGWindowID windowID,
                                                  cg::CGWindowImageOption imageOption) {
    DrawnWindow drawn;
    Duration cost{0};
    {
        auto lock = world_.lock();
        SimWindowCapture::noteThread(world_, false);
        // Every request is counted, including those that answer no image.
        ++world_.capture().windowCapturesLocked().windowImageRequests;
        const WindowState* w = world_.findWindow(windowID);
        // Without the Screen Recording grant the window server shows no other application's
        // window: the public capture answers no image.
        const bool drawable = w && !w->captureFails &&
                              (listOption & cg::kCGWindowListOptionIncludingWindow) != 0 &&
                              world_.permissions().screenCaptureGrantedLocked();
        // The image option is only written to the journal; the result is 0 for a drawable window
        // and -1 otherwise.
        world_.record({"cg", "CGWindowListCreateImage", 0, "", windowID,
                       "imageOption=" + std::to_string(imageOption), drawable ? 0 : -1});
        if (!drawable) return nullptr;
        drawn = SimWindowCapture::drawnForCapture(world_, *w);
        // The wait is the global capture latency plus this window's own.
        cost = world_.capture().latencyLocked() + w->captureLatency;
    }
    // The wait and the drawing happen after the lock is released, so other callers can use the
    // World meanwhile.
    if (cost > Duration{0}) platform::runtime::blockFor(cost);
    return drawWindow(drawn);
}

void SimScreenCapture::captureImage(const sck::SCContentFilter& filter,
                                    const sck::SCStreamConfiguration& configuration,
                                    sck::SCScreenshotCompletionHandler handler) {
    const cg::CGWindowID id = filter.window().windowID();
    SingleWindowCaptureAnswer answer;
    std::optional<DrawnWindow> drawn;
    Duration latency{0};
    {
        auto lock = world_.lock();
        WindowCaptureState& state = world_.capture().windowCapturesLocked();
        // Each request is recorded with its configuration before any check, failing ones included.
        state.singleWindowCaptures.push_back(
            {id, configuration.width(), configuration.height(), configuration.showsCursor(),
             configuration.ignoreGlobalClipDisplay(), configuration.ignoreShadowsSingleWindow()});
        // The configured answer decides the reply: an error, an image, or, for any other value, a
        // reply with no image and no error.
        answer = state.singleWindowAnswer;
        latency = world_.capture().shareableContentLocked().latency;
        const WindowState* w = world_.findWindow(id);
        // An image without pixels is none.
        if (w && configuration.width() > 0 && configuration.height() > 0) {
            // The window at its own size, scaled into the configured image.
            drawn = drawnWindow(*w, world_.findProcess(w->pid)->state.colour);
            // A window under a point a side still fills the image it is asked for.
            drawn->width = std::max(1.0, drawn->width);
            drawn->height = std::max(1.0, drawn->height);
            // drawWindow draws the whole window at its own size and scales it into these pixel
            // sides.
            drawn->imageWidth = configuration.width();
            drawn->imageHeight = configuration.height();
        }
        // A missing grant overrides whatever answer was configured.
        if (!world_.permissions().screenCaptureGrantedLocked())
            answer = SingleWindowCaptureAnswer::error;
        world_.record({"sck", "captureImage", 0, "", id, "",
                       answer == SingleWindowCaptureAnswer::error ? -3801 : 0});
    }
    auto reply = [handler = std::move(handler), answer, drawn = std::move(drawn)] {
        if (answer == SingleWindowCaptureAnswer::error) {
            return handler(nullptr, sck::SCStreamError{sck::SCStreamErrorUserDeclined});
        }
        // It stays empty unless an image is both configured and drawable.
        cf::CGImageRef image;
        if (answer == SingleWindowCaptureAnswer::image && drawn) image = drawWindow(*drawn);
        handler(std::move(image), std::nullopt);
    };
    // Even without latency the reply is queued rather than called here.
    if (latency > Duration{0}) {
        answers_.asyncAfter(latency, std::move(reply));
    } else {
        answers_.async(std::move(reply));
    }
}

}  // namespace sim
