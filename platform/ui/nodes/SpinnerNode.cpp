// The indeterminate progress spinner: twelve spokes of the secondary colour, 16 points small
// and 32 regular.
#include <cairo.h>

#include <cmath>
#include <numbers>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

class SpinnerNode final : public Node {
  public:
    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "spinner"; }
    // The whole frame takes the pointer.
    bool hitsItself(const Element&, CGPoint) const override { return true; }

    CGSize measure(Element& e, const ProposedSize&) const override {
        // The size depends only on the control size; the offer is ignored.
        const double side = e.env.controlSize == ControlSize::small ? 16 : 32;
        return {side, side};
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        const double cx = e.frame.origin.x + e.frame.size.width / 2;
        const double cy = e.frame.origin.y + e.frame.size.height / 2;
        // The radius is half the smaller side, so the spinner stays round in a non-square frame.
        // Lines are 16% of it wide; for example, r = 16 gives 2.56.
        const double r = std::min(e.frame.size.width, e.frame.size.height) / 2;
        RGBA c = detail::resolved(Paint::secondary(), e.env);
        cairo_set_line_width(cr, r * 0.16);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 12; ++i) {
            // Spokes sit 30° apart, starting on the +x axis.
            const double a = i * std::numbers::pi / 6;
            RGBA spoke = c;
            // Opacity ramps from 0.25 for the first spoke to 1 for the last; for example, i = 5
            // gives about 0.59.
            spoke.alpha *= 0.25 + 0.75 * (i / 11.0);
            detail::setSource(cr, spoke);
            // Each spoke runs from half the radius out to 0.92 of it.
            cairo_move_to(cr, cx + 0.5 * r * std::cos(a), cy + 0.5 * r * std::sin(a));
            cairo_line_to(cr, cx + 0.92 * r * std::cos(a), cy + 0.92 * r * std::sin(a));
            cairo_stroke(cr);
        }
    }
};

}  // namespace

View progressView() { return makeNode(SpinnerNode{}); }

}  // namespace platform::ui
