// The preview panel's root view: a header with the application's icon and name above a grid of
// window cards (at most four columns, each as wide as the widest card), on a rounded background
// whose fill, outline and colour scheme follow the user's panel theme. It holds no state; the
// cards keep their own, identified by window id, so a card whose window stays in the list keeps
// its image, hover and loop when the view is rebuilt with new windows. Main thread.
#pragma once

#include <vector>

#include "app/panel/WindowThumbnailCard.h"
#include "app/shell/AppSettings.h"
#include "app/stage/WindowInfo.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

struct PreviewPanelView {
    platform::appkit::NSRunningApplicationRef app;
    std::vector<WindowInfo> windows;
    WindowThumbnailCard::SelectHandler onSelect;
    WindowThumbnailCard::ActionHandler onAction;
    WindowThumbnailCard::HoverHandler onCardHover;
    // Read for the thumbnail box and the theme; a write the body read rebuilds the view.
    AppSettings* settings = &AppSettings::shared();

    static constexpr double kSpacing = 12;
    static constexpr int kMaxColumns = 4;

    // The width of the grid's columns: the widest card, or the box's width without windows.
    double columnWidth() const;
    platform::ui::View body(platform::ui::BodyContext& context) const;
    platform::ui::View header() const;
    // The header and the grid, each with its padding.
    std::vector<platform::ui::View> cardGrid(double columnWidth) const;
    platform::ui::View background(PanelTheme theme) const;
    WindowThumbnailCard makeWindowCard(const WindowInfo& window) const;
};

// The colour scheme a panel theme sets on its content: none for "system" (the system
// appearance decides), light for "light", dark for "dark" and "classic".
std::optional<platform::ui::ColorScheme> colorSchemeOf(PanelTheme theme);

}  // namespace vistrel
