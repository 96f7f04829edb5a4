// The one rule by which the preview panel sizes a card, a grid column and the panel itself: a
// window's size fitted into the user's thumbnail box, its aspect ratio kept. The sizes come from
// outside (other applications' frames, measured logical sizes, the box from the user defaults),
// so every side is clamped: not a number or below 1 becomes 1, above 10,000 points becomes
// 10,000, and the box is clamped the same way before anything is fitted into it.
#pragma once

#include "app/stage/FullSizeFrameCache.h"
#include "app/stage/WindowInfo.h"
#include "platform/cg/CGGeometry.h"

namespace vistrel {

inline constexpr double kMaxCardSide = 10000;

// A length as a card side: at least 1 (not a number too), at most 10,000 points.
double clampedCardSide(double length);

// The thumbnail box with each side clamped.
platform::cg::CGSize clampedBox(platform::cg::CGSize box);

// The card for a window whose size to fit is `source`: with both sides above 0, the source
// scaled by the smaller of box / source over the two sides, each side rounded to the nearest
// whole number (halves away from zero) and clamped; otherwise the clamped box.
platform::cg::CGSize fittedCardSize(platform::cg::CGSize source, platform::cg::CGSize box);

// The size to fit for a window: with Stage Manager on and an entry in `cache` younger than 600
// seconds, the entry's logical size; otherwise the size of the window's frame. Asks the
// Stage Manager cache and reads the frame cache under its lock; main thread.
platform::cg::CGSize sizeToFit(const WindowInfo& window, const FullSizeFrameCache& cache);

}  // namespace vistrel
