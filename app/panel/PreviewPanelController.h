// The owner of the floating preview panel that shows the windows of one Stage Manager group as
// cards beside the group's tile. This much of it decides the panel's geometry: its content size
// from the windows it shows (at most four columns of cards, room for titles and the header) and
// its place beside the tile, right of a tile in the left half of its screen and left of one in
// the right half, centred on the tile vertically and kept 8 points inside the tile's screen.
// Confined to the main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cg/CGGeometry.h"

namespace vistrel {

// The frame origin (the application framework's coordinates) of a panel of `panelSize` beside
// `tile` (global, origin at the top left of the primary screen), `gap` points away from it, on
// the first of `screens` that the tile meets, else on `mainScreen`; nothing when there is no
// such screen or the origin would not be a finite point. Coordinates convert with the top edge
// of the first screen. A panel larger than its screen is raised to the lower bounds first and
// then lowered to the upper ones, so its top and right edges stay 8 points inside.
std::optional<platform::cg::CGPoint> originBesideStageTile(
    const std::vector<platform::appkit::NSScreen>& screens,
    const std::optional<platform::appkit::NSScreen>& mainScreen, platform::cg::CGSize panelSize,
    platform::cg::CGRect tile, double gap);

class PreviewPanelController {
  public:
    // Room around and between the cards, per row for the title lines, and for the header.
    static constexpr double kCardSpacing = 12;
    static constexpr double kTitleRoom = 17;
    static constexpr double kHeaderRoom = 40;
    static constexpr int kMaxColumns = 4;
    static constexpr double kScreenInset = 8;

    // A controller over `settings` (the shared settings in the application; tests give their
    // own) and the frame cache of the process's thumbnail generator.
    explicit PreviewPanelController(AppSettings& settings = AppSettings::shared());

    // The panel's content size for `windows` (not empty): the cards of the thumbnail box in at
    // most four columns. The settings and the frame cache are read now. Kept as the panel has
    // it: a thumbnail size changed while the panel shows re-lays its cards at once (the view
    // observes the settings), but the panel keeps this size until a refresh changes the window
    // list and sizes it again.
    platform::cg::CGSize panelSize(const std::vector<WindowInfo>& windows) const;
    // Places `panel` beside the stored tile frame; nothing happens without one.
    void positionPanel(platform::appkit::NSWindow& panel) const;
    // Places `panel` beside `tile` with the gap of the settings, on the screens as they are
    // now; without a screen (or with an origin that is not a finite point) it stays.
    void positionBesideStageTile(platform::appkit::NSWindow& panel,
                                 platform::cg::CGRect tile) const;

    // The frame of the Stage Manager tile the panel belongs to (global, top-left origin).
    const std::optional<platform::cg::CGRect>& currentStageAnchor() const {
        return currentStageAnchor_;
    }
    void setCurrentStageAnchor(std::optional<platform::cg::CGRect> tile) {
        currentStageAnchor_ = tile;
    }

  private:
    AppSettings& settings_;
    std::optional<platform::cg::CGRect> currentStageAnchor_;
};

}  // namespace vistrel
