#include "app/panel/PreviewPanelView.h"

#include <algorithm>

#include "app/panel/CardSize.h"
#include "app/stage/ThumbnailGenerator.h"

namespace vistrel {

namespace ui = platform::ui;
namespace cg = platform::cg;

namespace {

constexpr double kPanelCornerRadius = 12;

ui::Shape panelShape() { return ui::Shape::roundedRectangle(kPanelCornerRadius); }

}  // namespace

std::optional<ui::ColorScheme> colorSchemeOf(PanelTheme theme) {
    switch (theme) {
        case PanelTheme::system:
            return std::nullopt;
        case PanelTheme::light:
            return ui::ColorScheme::light;
        case PanelTheme::dark:
        case PanelTheme::classic:
            return ui::ColorScheme::dark;
    }
    return std::nullopt;
}

double PreviewPanelView::columnWidth() const {
    const cg::CGSize box{settings->thumbnailWidth(), settings->thumbnailHeight()};
    if (windows.empty()) return clampedBox(box).width;
    const FullSizeFrameCache& cache = ThumbnailGenerator::shared()->frameCache();
    double widest = 0;
    for (const WindowInfo& window : windows)
        widest = std::max(widest, fittedCardSize(sizeToFit(window, cache), box).width);
    return widest;
}

WindowThumbnailCard PreviewPanelView::makeWindowCard(const WindowInfo& window) const {
    // The settings are the shared model again, not the view's: in the application they are the
    // same object, and a test that gives its own gives it to both.
    return WindowThumbnailCard(window, app, onSelect, onAction, onCardHover, *settings);
}

ui::View PreviewPanelView::header() const {
    ui::View icon = app && app->icon()
                        ? ui::image(app->icon()).resizable().frame(20, 20).tag("panel.icon")
                        : ui::View();
    // The name is shown on one line, truncated at its end: the panel is sized from its grid
    // alone, and a long name over one narrow card would otherwise widen the view past it.
    ui::View name = ui::verbatim(app && app->localizedName() ? *app->localizedName() : "")
                        .font(ui::Font::system(13, ui::FontWeight::semibold))
                        .lineLimit(1)
                        .tag("panel.name");
    return ui::hStack(6, ui::VerticalAlignment::center, {icon, name})
        .padding(ui::kHorizontal, kSpacing)
        .tag("panel.header");
}

std::vector<ui::View> PreviewPanelView::cardGrid(double width) const {
    const std::size_t columns = std::min<std::size_t>(windows.size(), kMaxColumns);
    std::vector<ui::View> cards;
    cards.reserve(windows.size());
    for (const WindowInfo& window : windows) {
        // The identity outermost: the host looks for it on the grid's child itself.
        cards.push_back(ui::component(makeWindowCard(window))
                            .tag("card." + std::to_string(window.id()))
                            .id(window.id()));
    }
    ui::View grid = ui::grid(std::vector<ui::GridColumn>(columns, ui::GridColumn::fixed(width)),
                             kSpacing, kSpacing, std::move(cards))
                        .padding(ui::EdgeInsets{0, kSpacing, kSpacing, kSpacing})
                        .tag("panel.grid");
    return {header(), grid};
}

ui::View PreviewPanelView::background(PanelTheme theme) const {
    const auto layers = [](ui::View fill, ui::View outline) {
        return ui::group({fill.tag("panel.fill"), outline.tag("panel.outline")});
    };
    switch (theme) {
        case PanelTheme::system:
            return layers(panelShape().fill(ui::Material::ultraThin),
                          panelShape().stroke(ui::Paint::primary().opacity(0.12), 1));
        case PanelTheme::light:
            return layers(panelShape().fill(ui::Material::regular),
                          panelShape().stroke(ui::Paint::black().opacity(0.18), 1));
        case PanelTheme::dark:
            return layers(panelShape().fill(ui::Paint::black().opacity(0.72)),
                          panelShape().stroke(ui::Paint::white().opacity(0.12), 1));
        case PanelTheme::classic:
            // Wholly inside the shape: the panel's outer size stays that of the other themes.
            return layers(panelShape().fill(ui::Paint::black().opacity(0.85)),
                          panelShape().strokeBorder(ui::Paint::white().opacity(0.95), 3));
    }
    return ui::View();
}

ui::View PreviewPanelView::body(ui::BodyContext&) const {
    const PanelTheme theme = settings->panelTheme();
    ui::View content = ui::vStack(8, ui::HorizontalAlignment::leading, cardGrid(columnWidth()))
                           .padding(ui::kTop, kSpacing)
                           .background(background(theme).tag("panel.background"))
                           .tag("panel");
    // One environment level whatever the theme ("system" sets nothing in it): a theme change
    // keeps the tree's shape, so the cards keep their identity and their state.
    return content.colorScheme(colorSchemeOf(theme));
}

}  // namespace vistrel
