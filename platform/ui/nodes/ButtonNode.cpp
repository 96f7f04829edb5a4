// A button: its label, padded and drawn on a rounded bezel in the bordered styles (filled with
// the tint when one is set, the label then white), dimmed while pressed (plain) or disabled; a
// click released over it runs its action unless it is disabled.
#include <cairo.h>

#include <algorithm>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// This is the padding on each side. For example, a large button adds 28 × 14 in total, and a
// regular one adds 20 × 6.
CGSize bezelPadding(const detail::Environment& env) {
    if (env.buttonStyle == ButtonStyle::plain) return {0, 0};
    return env.controlSize == ControlSize::large ? CGSize{14, 7} : CGSize{10, 3};
}

class ButtonNode final : public Node {
  public:
    std::function<void()> action;
    ButtonStyle style = ButtonStyle::plain;
    ControlSize controlSize = ControlSize::regular;

    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "button"; }
    bool isTappable() const override { return true; }
    void tap(Element&, CGPoint) const override {
        // A button made without an action does nothing when tapped.
        if (action) action();
    }

    // Style and size go into the environment, where `bezelPadding` reads them in `measure` and
    // `place`.
    void adjustEnvironment(detail::Environment& env) const override {
        env.buttonStyle = style;
        env.controlSize = controlSize;
        // A tinted bordered button is filled with its tint: its label turns white.
        if (style != ButtonStyle::plain && env.tint && !env.foreground)
            env.foreground = Paint::white();
    }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        if (!e.child()) return {};
        const CGSize pad = bezelPadding(e.env);
        // The child is proposed the space left after the padding on both sides.
        const CGSize z = detail::measure(*e.child(), {detail::minus(p.width, 2 * pad.width),
                                                      detail::minus(p.height, 2 * pad.height)});
        // Example: a regular bordered button whose child measures 50 × 16 comes to 70 × 22.
        return {z.width + 2 * pad.width, z.height + 2 * pad.height};
    }

    void place(Element& e, const CGRect& rect) const override {
        if (!e.child()) return;
        const CGSize pad = bezelPadding(e.env);
        const CGRect inner{{rect.origin.x + pad.width, rect.origin.y + pad.height},
                           {rect.size.width - 2 * pad.width, rect.size.height - 2 * pad.height}};
        // The child is centred in the padded rectangle at its own measured size.
        detail::place(*e.child(),
                      detail::aligned(
                          inner, detail::measure(*e.child(), {inner.size.width, inner.size.height}),
                          alignment::center));
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        if (style != ButtonStyle::plain) {
            detail::shapePath(cr, Shape::roundedRectangle(6), e.frame);
            // Untinted bezels are white in the light scheme and grey in the dark one.
            RGBA fill = e.env.tint ? detail::resolved(*e.env.tint, e.env)
                                   : (e.env.scheme == ColorScheme::light ? RGBA{1, 1, 1, 1}
                                                                         : RGBA{0.4, 0.4, 0.42, 1});
            // On hover, the fill darkens by 6% in the light scheme and lightens by 15% in the dark
            // one, capped at 1. There is no hover effect while pressed.
            if (e.hovered && !e.env.disabled && !e.pressed) {
                const double lift = e.env.scheme == ColorScheme::light ? 0.94 : 1.15;
                fill = {std::min(1.0, fill.red * lift), std::min(1.0, fill.green * lift),
                        std::min(1.0, fill.blue * lift), fill.alpha};
            }
            // Disabled halves the fill's alpha; pressed darkens it by 20%.
            if (e.env.disabled) fill.alpha *= 0.5;
            if (e.pressed) fill = {fill.red * 0.8, fill.green * 0.8, fill.blue * 0.8, fill.alpha};
            detail::setSource(cr, fill);
            cairo_fill_preserve(cr);
            detail::setSource(cr, {0, 0, 0, 0.12});
            cairo_set_line_width(cr, 0.5);
            cairo_stroke(cr);
        }
        // A disabled label draws at 0.45 and a pressed plain label at 0.55. A pressed bordered
        // label stays at full strength, since the bezel shows the press.
        const bool dim = (style == ButtonStyle::plain && e.pressed) || e.env.disabled;
        detail::drawChildrenAtAlpha(pass, e, dim ? (e.env.disabled ? 0.45 : 0.55) : 1.0);
    }
};

}  // namespace

View button(std::function<void()> action, View label) {
    ButtonNode n;
    n.action = std::move(action);
    // The label is the only child, which is what `e.child()` returns in `measure`, `place` and
    // `draw`.
    return makeNode(std::move(n), {std::move(label)});
}

View View::buttonStyle(ButtonStyle style) const {
    return changedNode<ButtonNode>(*this, [style](ButtonNode& n) { n.style = style; });
}

View View::controlSize(ControlSize size) const {
    return changedNode<ButtonNode>(*this, [size](ButtonNode& n) { n.controlSize = size; });
}

}  // namespace platform::ui
