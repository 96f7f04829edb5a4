// Images: a system symbol (as large as its font, drawn in the foreground colour) or a bitmap
// (its natural size in points, or resizable: what it is offered, or fitted or filled into it
// at its aspect ratio).
#include <cairo.h>

#include <cmath>

#include "platform/ui/CairoImage.h"
#include "platform/ui/Element.h"
#include "platform/ui/Symbols.h"

namespace platform::ui {

namespace {

using detail::Element;

class ImageNode final : public Node {
  public:
    // A non-empty symbol selects the symbol path in `measure` and `draw`, and any bitmap is then
    // ignored.
    std::string symbol;  // a system symbol's name, or "" for a bitmap
    platform::cf::ImageRef bitmap;
    bool resizable = false;
    std::optional<ContentMode> contentMode;

    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "image"; }
    bool hitsItself(const Element&, CGPoint) const override { return true; }
    void inspect(detail::Inspection& i, const Element&) const override {
        if (!symbol.empty()) i.symbol = symbol;
        i.bitmap = bitmap != nullptr;
        i.content = true;
        i.hasFont = true;
    }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        // A symbol is a square whose side is the font size, whatever size it is proposed.
        if (!symbol.empty()) return {e.env.font.size, e.env.font.size};
        if (!bitmap) return {};
        const CGSize natural{static_cast<double>(bitmap->width()),
                             static_cast<double>(bitmap->height())};
        if (!resizable) return natural;
        // A resizable image with no content mode takes each proposed axis and falls back to the
        // bitmap's size on an axis that is not proposed.
        if (!contentMode)
            return {p.width.value_or(natural.width), p.height.value_or(natural.height)};
        if (!p.width && !p.height) return natural;
        // An axis that is not proposed counts as an infinite scale, so `fit` follows the other
        // axis. `fill` would pick the infinity, so the next step falls back to the smaller scale.
        // For example, a 200x100 bitmap proposed 100x100 gives sx 0.5 and sy 1: `fit` gives 100x50
        // and `fill` gives 200x100.
        const double sx = p.width ? *p.width / natural.width : kInfinity;
        const double sy = p.height ? *p.height / natural.height : kInfinity;
        double s = *contentMode == ContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
        if (std::isinf(s)) s = std::min(sx, sy);
        return {natural.width * s, natural.height * s};
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        if (!symbol.empty()) {
            drawSymbol(pass.cr, symbol, e.frame, detail::foregroundOf(e.env), e.env.font.weight);
            return;
        }
        cairo_t* cr = pass.cr;
        // The surface is released at the end of this draw. If it cannot be made, nothing is drawn.
        cairo_surface_t* surface = surfaceFromImage(bitmap);
        if (!surface) return;
        const double w = static_cast<double>(bitmap->width());
        const double h = static_cast<double>(bitmap->height());
        cairo_save(cr);
        cairo_translate(cr, e.frame.origin.x, e.frame.origin.y);
        // This scale maps bitmap pixels onto the frame, so the image stretches to whatever size
        // layout gave it.
        cairo_scale(cr, e.frame.size.width / w, e.frame.size.height / h);
        cairo_set_source_surface(cr, surface, 0, 0);
        // A box filter only where bilinear sampling would skip pixels: it costs a convolution.
        double dx = 1, dy = 1;
        // One bitmap pixel measured in device pixels: below 0.5 on an axis means more than two
        // source pixels fall on each device pixel there.
        cairo_user_to_device_distance(cr, &dx, &dy);
        const bool strongDownscale = std::abs(dx) < 0.5 || std::abs(dy) < 0.5;
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 strongDownscale ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    }
};

}  // namespace

View systemImage(std::string name) {
    ImageNode n;
    n.symbol = std::move(name);
    return makeNode(std::move(n));
}

View image(platform::cf::ImageRef bitmap) {
    // A null bitmap gives an empty view, which any wrapping then drops.
    if (!bitmap) return View();
    ImageNode n;
    n.bitmap = std::move(bitmap);
    return makeNode(std::move(n));
}

View View::resizable() const {
    // This only changes an image view; any other view comes back unchanged, and so does
    // `aspectRatio` below.
    return changedNode<ImageNode>(*this, [](ImageNode& n) { n.resizable = true; });
}

View View::aspectRatio(ContentMode mode) const {
    return changedNode<ImageNode>(*this, [mode](ImageNode& n) { n.contentMode = mode; });
}

}  // namespace platform::ui
