#include "sim/capture/WindowCapture.h"

#include <algorithm>
#include <cmath>

#include "sim/Kernel.h"

namespace sim {

namespace {

constexpr double kTileImageWidth = 156, kTileImageHeight = 112;

}  // namespace

DrawnWindow drawnForCapture(Kernel& kernel, const WindowState& w) {
    DrawnWindow drawn = drawnWindow(w, kernel.processLocked(w.pid)->colour);
    // Whole pixels of the window: what a picture of it at its own size has.
    const double width = std::floor(std::min(drawn.width, 1e9));
    const double height = std::floor(std::min(drawn.height, 1e9));
    if (kernel.inStripLocked(w.pid) && width >= 1 && height >= 1) {
        // The tile's picture: the whole window made small.
        const double scale = std::min({kTileImageWidth / width, kTileImageHeight / height, 1.0});
        drawn.imageWidth = static_cast<std::size_t>(std::max(1.0, std::floor(width * scale)));
        drawn.imageHeight = static_cast<std::size_t>(std::max(1.0, std::floor(height * scale)));
    }
    return drawn;
}

}  // namespace sim
