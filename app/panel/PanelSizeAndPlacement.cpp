// The preview panel's content size and its place beside the Stage Manager tile.
#include <algorithm>
#include <cmath>

#include "app/panel/CardSize.h"
#include "app/panel/PreviewPanelController.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/appkit/ScreenCoordinates.h"

namespace vistrel {

namespace cg = platform::cg;
using platform::appkit::NSScreen;
using platform::appkit::NSWindow;

// Lays the cards out in a grid of at most kMaxColumns columns, filled row by row: the width gives
// every column the widest card's width plus spacing, and the height adds each row's tallest card
// and its title room. For example, 5 windows with a cap of 3 make 3 columns and (5 + 2) / 3 = 2
// rows.
cg::CGSize PreviewPanelController::panelSize(const std::vector<WindowInfo>& windows) const {
    const cg::CGSize box{settings_.thumbnailWidth(), settings_.thumbnailHeight()};
    const std::size_t n = windows.size();
    // With no windows, columns is 1 and rows 0, so the panel is header and spacing only.
    const std::size_t columns = std::clamp<std::size_t>(n, 1, kMaxColumns);
    const std::size_t rows = (n + columns - 1) / columns;
    double widest = 0;
    // Spacing above, the header room, and one spacing between each pair of rows.
    double height = kCardSpacing + kHeaderRoom + kCardSpacing * (rows > 0 ? rows - 1 : 0);
    double rowHeight = 0;
    const FullSizeFrameCache& cache = ThumbnailGenerator::shared()->frameCache();
    for (std::size_t i = 0; i < n; ++i) {
        const cg::CGSize card = fittedCardSize(sizeToFit(windows[i], cache), box);
        widest = std::max(widest, card.width);
        rowHeight = std::max(rowHeight, card.height);
        // A row ends at its last column or at the last window, so a short final row still adds its
        // height.
        if (i % columns == columns - 1 || i == n - 1) {
            height += rowHeight + kTitleRoom;
            rowHeight = 0;
        }
    }
    const double width = (widest + kCardSpacing) * static_cast<double>(columns) + kCardSpacing;
    return {width, height};
}

void PreviewPanelController::positionPanel(NSWindow& panel) const {
    if (currentStageAnchor_) positionBesideStageTile(panel, *currentStageAnchor_);
}

void PreviewPanelController::positionBesideStageTile(NSWindow& panel, cg::CGRect tile) const {
    const auto screens = NSScreen::screens();
    const auto origin = originBesideStageTile(*screens, NSScreen::mainScreen(), panel.frame().size,
                                              tile, settings_.previewVerticalGap());
    if (origin) panel.setFrameOrigin(*origin);
}

std::optional<cg::CGPoint> originBesideStageTile(const std::vector<NSScreen>& screens,
                                                 const std::optional<NSScreen>& mainScreen,
                                                 cg::CGSize panelSize, cg::CGRect tile,
                                                 double gap) {
    constexpr double inset = PreviewPanelController::kScreenInset;
    // The tile is flipped into the screens' own coordinates before it is compared with their
    // frames.
    const cg::CGRect t = platform::appkit::flipAboutFirstScreenTop(tile, screens);
    std::optional<cg::CGRect> screen;
    // The first screen the tile intersects holds the panel; with none, the main screen; with
    // neither, there is no place.
    for (const NSScreen& s : screens) {
        if (cg::CGRectIntersectsRect(s.frame(), t)) {
            screen = s.frame();
            break;
        }
    }
    if (!screen && mainScreen) screen = mainScreen->frame();
    if (!screen) return std::nullopt;
    const double w = panelSize.width, h = panelSize.height;
    // A tile in the left half of its screen gets the panel on its right; otherwise on its left.
    double x = cg::CGRectGetMidX(*screen) > cg::CGRectGetMidX(t) ? cg::CGRectGetMaxX(t) + gap
                                                                 : cg::CGRectGetMinX(t) - w - gap;
    // Centred vertically on the tile before the clamps below.
    double y = cg::CGRectGetMidY(t) - h / 2;
    // Raised to the lower bound, then lowered to the upper one: a panel larger than the screen
    // keeps its top and right edges inside.
    y = std::min(std::max(y, cg::CGRectGetMinY(*screen) + inset),
                 cg::CGRectGetMaxY(*screen) - h - inset);
    x = std::min(std::max(x, cg::CGRectGetMinX(*screen) + inset),
                 cg::CGRectGetMaxX(*screen) - w - inset);
    // A non-finite panel size, gap or tile can carry through the clamps, so it places nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return cg::CGPoint{x, y};
}

}  // namespace vistrel
