#include "app/panel/Placeholders.h"

namespace vistrel {

namespace ui = platform::ui;

ui::View placeholderIconAndLabel(const platform::appkit::NSRunningApplicationRef& app,
                                 const std::string& text) {
    ui::View icon;
    if (app && app->icon()) {
        icon = ui::image(app->icon())
                   .resizable()
                   .frame(48, 48)
                   .shadow({ui::Paint::black().opacity(0.3), 4, 0, 0})
                   .shrinkToFit()  // on a card narrower than the icon, as wide as the card
                   .tag("placeholder.icon");
    }
    // One line: the pill takes the label's width and never wraps it; on a card narrower than
    // the pill, pill and text shrink together to the card's width.
    ui::View label = ui::text(text)
                         .font(ui::Font::system(11, ui::FontWeight::medium))
                         .foreground(ui::Paint::secondary())
                         .lineLimit(1)
                         .fixedSize()
                         .tag("placeholder.text")
                         .padding(ui::kHorizontal, 8)
                         .padding(ui::kVertical, 3)
                         .background(ui::Shape::capsule()
                                         .fill(ui::Paint::primary().opacity(0.12))
                                         .tag("placeholder.capsule"))
                         .shrinkToFit()
                         .tag("placeholder.label");
    return ui::vStack(8, ui::HorizontalAlignment::center, {icon, label});
}

ui::View placeholderBody(const platform::appkit::NSRunningApplicationRef& app,
                         const std::string& text, ui::Paint tint) {
    return ui::zStack(ui::alignment::center,
                      {ui::color(tint).tag("placeholder.tint"), placeholderIconAndLabel(app, text)})
        .tag("placeholder");
}

ui::View MinimizedPlaceholder::body(ui::BodyContext&) const {
    return placeholderBody(app, "Minimized", ui::Paint::black().opacity(0.25));
}

ui::View OffStagePlaceholder::body(ui::BodyContext&) const {
    return placeholderBody(app, "Stage Manager", ui::Paint::black().opacity(0.25));
}

ui::View AnotherSpacePlaceholder::body(ui::BodyContext&) const {
    return placeholderBody(app, "Another Space", ui::Paint::blue().opacity(0.12));
}

}  // namespace vistrel
