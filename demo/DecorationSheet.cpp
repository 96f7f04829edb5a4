/*
 * Draws the card-decoration sheet and opens the live preview panel. decorationSheet stacks two
 * scheme blocks under a heading. Each card in a block is drawn on its own ViewHost by cell: when
 * hover is asked for, cell moves that host's pointer onto the row tagged "controlButtons" before
 * the card is rasterised, so the final sheet holds only finished images. card builds each card
 * from the shared base, the image, an optional control cluster and a border chosen by the active
 * flag. showCardPanel stands apart: a panel controller built from the settings gives the panel's
 * size and position, and the panel fades in around a hosting view.
 */
#include "demo/DecorationSheet.h"

#include <chrono>
#include <string>

#include "app/panel/MinimizedBadge.h"
#include "app/panel/Placeholders.h"
#include "app/panel/PreviewPanelController.h"
#include "app/panel/PreviewPanelView.h"
#include "app/panel/WindowControlButtons.h"
#include "platform/appkit/NSAnimationContext.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewHost.h"

namespace demo {

namespace ui = platform::ui;
namespace appkit = platform::appkit;
using vistrel::WindowControlButtonStyle;

namespace {

// The base, the framed content and the badge stack all use this size. The grid's 180-point columns
// leave 17 points of slack beside each 163-point card.
constexpr double kCardWidth = 163;
constexpr double kCardHeight = 102;

ui::View cardBase() {
    return ui::Shape::roundedRectangle(8)
        .fill(ui::Paint::primary().opacity(0.08))
        .frame(kCardWidth, kCardHeight);
}

// Clips to the same 8-point radius as cardBase, so images and placeholders stay inside the rounded
// border drawn over them.
ui::View framed(ui::View content) {
    return content.frame(kCardWidth, kCardHeight).clipShape(ui::Shape::roundedRectangle(8));
}

// A card as the panel shows one: the image in a rounded frame, the cluster in the top-left
// corner, a border, and the title below.
ui::View card(ui::View image, std::optional<WindowControlButtonStyle> style, bool active,
              const std::string& title) {
    // Stays a default View when there is no style or the style is hidden, so the zStack below gets
    // the same three children either way.
    ui::View overlay;
    if (style && *style != WindowControlButtonStyle::hidden) {
        // The fixed spacers inset the cluster 6 points from the top and the left, and the flexible
        // spacers push it into that corner. The frame gives the overlay the card's full size, so
        // the zStack's centre alignment does not move the cluster.
        overlay = ui::vStack(
                      0, ui::HorizontalAlignment::leading,
                      {ui::fixedSpacer(6),
                       ui::hStack(0, ui::VerticalAlignment::center,
                                  {ui::fixedSpacer(6),
                                   ui::component(vistrel::WindowControlButtons{*style, {}, {}, {}}),
                                   ui::spacer()}),
                       ui::spacer()})
                      .frame(kCardWidth, kCardHeight);
    }
    // schemeBlock passes its hover flag as `active`, so a hovered cell also shows the 1.5-point
    // accent border. Other cards get the faint 1-point border.
    const ui::Stroke border = active ? ui::Stroke{ui::Paint::accent().opacity(0.85), 1.5}
                                     : ui::Stroke{ui::Paint::primary().opacity(0.18), 1};
    ui::View stack =
        ui::zStack(ui::alignment::center, {cardBase(), image, overlay})
            .overlay(ui::Shape::roundedRectangle(8).stroke(border.paint, border.width));
    // An empty title drops the line altogether. The nullopt height fixes only the width, so
    // lineLimit(1) cuts long titles at the card's width.
    ui::View titleLine = title.empty() ? ui::View()
                                       : ui::verbatim(title)
                                             .font(ui::Font::system(11))
                                             .lineLimit(1)
                                             .frame(kCardWidth, std::nullopt);
    return ui::vStack(4, ui::HorizontalAlignment::center, {stack, titleLine});
}

ui::View windowImage(const platform::cf::ImageRef& image, double opacity = 1) {
    // A null image gives an empty view, so the card shows only its base.
    if (!image) return ui::View();
    return framed(ui::image(image).resizable().aspectRatio(ui::ContentMode::fit)).opacity(opacity);
}

// One cell rendered on its own host, so that each hovered cluster can be hovered at once.
ui::View cell(const SheetInputs& in, ui::View content, ui::ColorScheme scheme, bool hover) {
    ui::ViewHost host(content);
    host.setColorScheme(scheme);
    // The host is sized to its content and rebuilt before any lookup, so the inspector sees
    // laid-out frames.
    const auto size = host.fittingSize();
    host.setFrame({{0, 0}, size});
    host.rebuildIfNeeded();
    if (hover) {
        // With the hidden style there is no overlay and no tagged row, so the cell is rendered
        // without hover even when hover is asked for.
        if (auto row = ui::Inspector(host).find("controlButtons")) {
            const auto f = row->frame();
            // Places the pointer 12 points right of the row's left edge, at its vertical middle.
            host.pointerMoved({f.origin.x + 12, f.origin.y + f.size.height / 2});
            // The rebuild applies the hover state before the wait and the render.
            host.rebuildIfNeeded();
            // Without a wait callback the cell is rendered straight after the rebuild, and the 200
            // milliseconds never pass.
            if (in.wait) in.wait(std::chrono::milliseconds(200));
        }
    }
    // The bitmap is rendered at in.scale and then framed back to the size in points, so a 2x
    // render takes the same room in the sheet as the live cell.
    return ui::image(host.render(in.scale)).resizable().frame(size.width, size.height);
}

ui::View caption(const std::string& text) {
    return ui::verbatim(text)
        .font(ui::Font::system(11, ui::FontWeight::medium))
        .foreground(ui::Paint::secondary());
}

ui::View schemeBlock(const SheetInputs& in, ui::ColorScheme scheme) {
    // Three styles times the two hover states make six cells, which fill exactly one row of the
    // six-column grid.
    const std::pair<WindowControlButtonStyle, const char*> styles[] = {
        {WindowControlButtonStyle::classic, "classic"},
        {WindowControlButtonStyle::trafficLight, "trafficLight"},
        {WindowControlButtonStyle::hidden, "hidden"}};
    std::vector<ui::View> clusters;
    for (const auto& [style, name] : styles) {
        for (bool hover : {false, true}) {
            const std::string title =
                std::string(name) + (hover ? ", pointer on the row" : ", pointer elsewhere");
            clusters.push_back(ui::vStack(
                6, ui::HorizontalAlignment::center,
                {cell(in, card(windowImage(in.windowImage), style, hover, in.windowTitle), scheme,
                      hover),
                 caption(title)}));
        }
    }
    // The dimmed image (opacity 0.65) with the badge 6 points in from the bottom-trailing corner.
    ui::View badge = ui::zStack(ui::alignment::bottomTrailing,
                                {windowImage(in.windowImage, 0.65),
                                 ui::component(vistrel::MinimizedBadge{}).padding(6)})
                         .frame(kCardWidth, kCardHeight);
    auto placeholder = [](ui::View v) { return framed(v); };
    // These five cards get no style and no title and are rendered without hover.
    const std::vector<std::pair<ui::View, const char*>> others = {
        {badge, "minimised, with image"},
        {placeholder(ui::component(vistrel::MinimizedPlaceholder{in.app})), "MinimizedPlaceholder"},
        {placeholder(ui::component(vistrel::OffStagePlaceholder{in.app})), "OffStagePlaceholder"},
        {placeholder(ui::component(vistrel::AnotherSpacePlaceholder{in.app})),
         "AnotherSpacePlaceholder"},
        {placeholder(ui::component(vistrel::MinimizedPlaceholder{in.appWithoutIcon})), "no icon"},
    };
    std::vector<ui::View> row2;
    for (const auto& [view, name] : others)
        row2.push_back(ui::vStack(
            6, ui::HorizontalAlignment::center,
            {cell(in, card(view, std::nullopt, false, ""), scheme, false), caption(name)}));
    // The scheme picks the heading and the block's background. The cells were already drawn in
    // that scheme on their own hosts.
    const bool light = scheme == ui::ColorScheme::light;
    return ui::vStack(14, ui::HorizontalAlignment::leading,
                      {ui::verbatim(light ? "Light scheme" : "Dark scheme")
                           .font(ui::Font::system(15, ui::FontWeight::semibold)),
                       ui::grid(std::vector<ui::GridColumn>(6, ui::GridColumn::fixed(180)), 12, 16,
                                clusters),
                       ui::hStack(12, ui::VerticalAlignment::top, row2)})
        .padding(20)
        .background(ui::Shape::roundedRectangle(14).fill(light ? ui::Paint::rgb(0.96, 0.96, 0.97)
                                                               : ui::Paint::rgb(0.13, 0.13, 0.15)))
        .colorScheme(scheme);
}

}  // namespace

// Each block renders 6 + 5 = 11 cells on separate hosts, so one sheet costs 22 cell renders plus
// the final one. The outer host is light, and each block sets its own background.
platform::cf::ImageRef decorationSheet(const SheetInputs& in) {
    ui::View sheet = ui::vStack(20, ui::HorizontalAlignment::leading,
                                {ui::verbatim("Card decorations")
                                     .font(ui::Font::textStyle(ui::TextStyle::title).bold()),
                                 schemeBlock(in, ui::ColorScheme::light),
                                 schemeBlock(in, ui::ColorScheme::dark)})
                         .padding(24)
                         .background(ui::color(ui::Paint::rgb(0.85, 0.86, 0.89)));
    ui::ViewHost host(sheet);
    host.setColorScheme(ui::ColorScheme::light);
    const auto size = host.fittingSize();
    host.setFrame({{0, 0}, size});
    return host.render(in.scale);
}

CardPanel showCardPanel(const appkit::NSRunningApplicationRef& app,
                        const std::vector<vistrel::WindowInfo>& windows, platform::cg::CGRect tile,
                        vistrel::AppSettings& settings) {
    vistrel::PreviewPanelController controller(settings);
    // The anchor must be set before panelSize and positionPanel are called, since the placement
    // beside `tile` comes from it.
    controller.setCurrentStageAnchor(tile);
    const auto size = controller.panelSize(windows);
    auto content = std::make_shared<appkit::NSHostingView>(
        ui::component(vistrel::PreviewPanelView{app, windows, {}, {}, {}, &settings}));
    auto panel = std::make_shared<appkit::NSPanel>(
        platform::cg::CGRect{{0, 0}, size},
        appkit::NSWindowStyleMaskNonactivatingPanel | appkit::NSWindowStyleMaskHUDWindow);
    panel->setLevel(appkit::NSPopUpMenuWindowLevel);
    panel->setOpaque(false);
    panel->setBackgroundColor({0, 0, 0, 0});
    panel->setHasShadow(true);
    panel->setCollectionBehavior(appkit::NSWindowCollectionBehaviorCanJoinAllSpaces |
                                 appkit::NSWindowCollectionBehaviorStationary);
    panel->setContentView(content);
    content->host().rebuildIfNeeded();  // laid out in its window: the cards' loops start
    // Alpha goes to zero before orderFront, so the panel is never seen at full opacity before the
    // fade.
    panel->setAlphaValue(0);
    panel->orderFront();
    // The panel is positioned after it is ordered front, while it is still transparent.
    controller.positionPanel(*panel);
    // Only the animator's alpha change runs in the group: 0 to 1 over 0.15 seconds, eased out.
    appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& context) {
        context.setDuration(0.15);
        context.setTimingFunction(appkit::NSAnimationTimingFunction::easeOut);
        panel->animator().setAlphaValue(1);
    });
    // The caller holds the panel and its content. The controller is used only for sizing and
    // placement, and it ends with this function.
    return {panel, content};
}

}  // namespace demo
