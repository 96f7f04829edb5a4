#include "app/panel/CardSize.h"

#include <algorithm>
#include <cmath>

#include "app/stage/StageManagerState.h"

namespace vistrel {

namespace cg = platform::cg;

double clampedCardSide(double length) {
    if (!(length >= 1)) return 1;  // NaN fails every comparison
    return std::min(length, kMaxCardSide);
}

cg::CGSize clampedBox(cg::CGSize box) {
    return {clampedCardSide(box.width), clampedCardSide(box.height)};
}

cg::CGSize fittedCardSize(cg::CGSize source, cg::CGSize box) {
    const cg::CGSize bounded = clampedBox(box);
    if (!(source.width > 0) || !(source.height > 0)) return bounded;
    // The box is finite and positive, so neither ratio is NaN and their order does not matter.
    const double scale = std::min(bounded.width / source.width, bounded.height / source.height);
    return {clampedCardSide(std::round(source.width * scale)),
            clampedCardSide(std::round(source.height * scale))};
}

cg::CGSize sizeToFit(const WindowInfo& window, const FullSizeFrameCache& cache) {
    if (isStageManagerEnabled()) {
        const FullSizeFrameCache::Key key{static_cast<std::int32_t>(window.pid()), window.id()};
        if (auto logical = cache.freshLogicalSize(key)) return *logical;
    }
    return window.frame().size;
}

}  // namespace vistrel
