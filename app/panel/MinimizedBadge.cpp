/*
 * Lays out the minimised-window badge as one view: the symbol and the text side by side, 4 points
 * apart and centred on each other, in white, with a shadow around the whole.
 */
#include "app/panel/MinimizedBadge.h"

namespace vistrel {

namespace ui = platform::ui;

ui::View MinimizedBadge::body(ui::BodyContext&) const {
    // The padding comes before the background, so the capsule spans the content plus 7 points on
    // each side and 3 above and below.
    return ui::hStack(4, ui::VerticalAlignment::center,
                      {ui::systemImage("arrow.down.right.and.arrow.up.left")
                           .font(ui::Font::system(9, ui::FontWeight::semibold))
                           .tag("minimizedBadge.symbol"),
                       ui::text("Minimized")
                           .font(ui::Font::system(10, ui::FontWeight::medium))
                           .tag("minimizedBadge.text")})
        .foreground(ui::Paint::white())
        .padding(ui::kHorizontal, 7)
        .padding(ui::kVertical, 3)
        .tag("minimizedBadge.content")
        .background(ui::Shape::capsule()
                        .fill(ui::Paint::black().opacity(0.55))
                        .tag("minimizedBadge.capsule"))
        .shadow({ui::Paint::black().opacity(0.3), 2, 0, 1})
        .tag("minimizedBadge");
}

}  // namespace vistrel
