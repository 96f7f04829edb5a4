#include "app/panel/LargePreviewView.h"

#include <limits>

namespace vistrel {

namespace ui = platform::ui;

namespace {

// A frame that takes exactly the area it is offered, whatever its content measures.
ui::FrameNode wholeArea() {
    constexpr double kAny = std::numeric_limits<double>::infinity();
    return {.minWidth = 0, .maxWidth = kAny, .minHeight = 0, .maxHeight = kAny};
}

}  // namespace

ui::View LargePreviewView::body(ui::BodyContext&) const {
    const ui::Shape outline = ui::Shape::roundedRectangle(cornerRadius);
    // Keeps the view at the panel's full size.
    ui::View fill = ui::color(ui::Paint::clear()).tag("largePreview.fill");
    // Nearly transparent, so that only its shadow shows.
    ui::View shadowBase = outline.fill(ui::Paint::black().opacity(0.001))
                              .shadow({ui::Paint::black().opacity(0.45), 20, 0, 10})
                              .tag("largePreview.shadowBase");
    // Filled into the area and clipped there: an image of another aspect ratio overflows the
    // area, and a clip of its own size would show square corners past the border's round ones.
    ui::View picture = image ? ui::image(image->cgImage())
                                   .resizable()
                                   .aspectRatio(ui::ContentMode::fill)
                                   .frame(wholeArea())
                                   .clipShape(outline)
                                   .opacity(isMinimized ? kMinimizedOpacity : 1.0)
                                   .tag("largePreview.image")
                             : ui::View();
    ui::View border = outline.strokeBorder(ui::Paint::accent().opacity(0.8), 3, 10)
                          .shadow({ui::Paint::accent().opacity(0.4), 3, 0, 0})
                          .shadow({ui::Paint::accent().opacity(0.2), 8, 0, 0})
                          .tag("largePreview.border");
    return ui::zStack(ui::alignment::center, {fill, shadowBase, picture, border})
        .background(ui::color(ui::Paint::clear()))
        .tag("largePreview");
}

}  // namespace vistrel
