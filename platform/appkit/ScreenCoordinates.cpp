/*
 * Implements the four flip rules. Each one picks a mirror height from the caller's screen list and
 * hands the point or rectangle to cg::flip. They differ only in which screen supplies that height
 * and in what happens when the list is empty.
 */
#include "platform/appkit/ScreenCoordinates.h"

namespace platform::appkit {

namespace {

// Gives the height of the list's first screen, or no value for an empty list; each first-screen
// rule then settles the empty case in its own way.
std::optional<cg::CGFloat> firstScreenHeight(const std::vector<NSScreen>& screens) {
    if (screens.empty()) return std::nullopt;
    return screens.front().frame().size.height;
}

}  // namespace

cg::CGPoint flipAboutPrimaryScreen(cg::CGPoint point, const std::vector<NSScreen>& screens) {
    for (const NSScreen& screen : screens) {
        // The comparison is exact, so a screen at (0.5, 0) does not count, and when two screens
        // sit at the origin the earlier one in the list wins.
        if (screen.frame().origin == cg::CGPoint{0, 0})
            return cg::flip(point, screen.frame().size.height);
    }
    // Reached only when no listed screen sits at the origin, which includes an empty list.
    const std::optional<NSScreen> main = NSScreen::mainScreen();
    return cg::flip(point, main ? main->frame().size.height : 0);
}

cg::CGPoint flipAboutFirstScreen(cg::CGPoint point, const std::vector<NSScreen>& screens) {
    const auto height = firstScreenHeight(screens);
    return height ? cg::flip(point, *height) : point;
}

cg::CGRect flipAboutFirstScreenTop(cg::CGRect rect, const std::vector<NSScreen>& screens) {
    // Max y is origin.y plus height, so a first screen at y = 100 with height 900 mirrors about
    // 1000, not 900.
    return cg::flip(rect, screens.empty() ? 0 : cg::CGRectGetMaxY(screens.front().frame()));
}

std::optional<cg::CGPoint> flipAboutFirstScreenIfAny(cg::CGPoint point,
                                                     const std::vector<NSScreen>& screens) {
    const auto height = firstScreenHeight(screens);
    // An empty list gives no answer here, where flipAboutFirstScreen would hand back the point
    // unchanged.
    if (!height) return std::nullopt;
    return cg::flip(point, *height);
}

std::optional<cg::CGRect> flipAboutFirstScreenIfAny(cg::CGRect rect,
                                                    const std::vector<NSScreen>& screens) {
    const auto height = firstScreenHeight(screens);
    if (!height) return std::nullopt;
    return cg::flip(rect, *height);
}

}  // namespace platform::appkit
