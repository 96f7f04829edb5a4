/*
 * Implements the slider control. `drag` turns the pointer's x within the frame into a share of the
 * track and passes it to `sliderValue`, which turns that share into a value in the range (snapped
 * to the step) or into nothing; `drag` writes the result to the binding. `draw` reads the binding
 * again, so the knob shows whatever value the binding holds, not the last pointer position. `drag`
 * and `draw` use the same travel, width − kKnob, so the knob's centre moves from kKnob/2 inside
 * one edge to kKnob/2 inside the other.
 */
#include "platform/ui/controls/Slider.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/Element.h"
#include "platform/ui/controls/ControlLook.h"

namespace platform::ui {

namespace {

using detail::Element;

// Knob diameter; it is also the slider's minimum width, and the height is this plus 4.
constexpr double kKnob = 16;
constexpr double kTrack = 4;

class SliderNode final : public Node {
  public:
    // Until `slider()` replaces it, this binding reads 0.
    Binding<double> value{[] { return 0.0; }, nullptr};
    SliderRange range;
    std::optional<double> step;

    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "slider"; }
    bool hitsItself(const Element&, CGPoint) const override { return true; }
    bool isTappable() const override { return true; }
    bool tracksDrag() const override { return true; }

    CGSize measure(Element&, const ProposedSize& p) const override {
        // An unspecified or infinite width proposal becomes 120.
        double width = p.width.value_or(120);
        if (std::isinf(width)) width = 120;
        // The width is at least kKnob, so travel is never negative. The extra 4 of height leaves 2
        // above and below the knob, which is as far as the hover ring reaches (radius kKnob/2 + 1,
        // stroke 2).
        return {std::max(width, kKnob), kKnob + 4};
    }

    void drag(Element& e, CGPoint at) const override {
        const double travel = e.frame.size.width - kKnob;
        // The share is measured from the knob's centre at its leftmost position. Example: frame x
        // 10, width 116, so travel is 100; a pointer at x 68 gives (68 − 10 − 8) / 100 = 0.5. A
        // frame no wider than the knob gives 0.
        const double fraction = travel > 0 ? (at.x - e.frame.origin.x - kKnob / 2) / travel : 0;
        // When `sliderValue` has no result (bad range or step), the binding is left as it is.
        if (auto v = sliderValue(std::clamp(fraction, 0.0, 1.0), range, step)) value.set(*v);
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        const double travel = e.frame.size.width - kKnob;
        const double span = range.upper - range.lower;
        double fraction = 0;
        const double v = value.get();
        // A non-number value, or an empty, inverted or infinite span, leaves the knob at the lower
        // end.
        if (std::isfinite(v) && span > 0 && std::isfinite(span))
            fraction = std::clamp((v - range.lower) / span, 0.0, 1.0);
        const double cy = e.frame.origin.y + e.frame.size.height / 2;
        const double x0 = e.frame.origin.x + kKnob / 2;
        const double knobX = x0 + travel * fraction;
        const double alpha = e.env.disabled ? controlLook::kDisabledOpacity : 1;
        RGBA rest = detail::resolved(Paint::primary().opacity(0.15), e.env);
        RGBA filled = detail::resolved(Paint::accent(), e.env);
        rest.alpha *= alpha;
        filled.alpha *= alpha;
        // The resting track runs between the knob centre's two extreme positions.
        detail::shapePath(cr, Shape::capsule(), {{x0, cy - kTrack / 2}, {travel, kTrack}});
        detail::setSource(cr, rest);
        cairo_fill(cr);
        // The filled part runs from the lower end to the knob's centre.
        detail::shapePath(cr, Shape::capsule(), {{x0, cy - kTrack / 2}, {knobX - x0, kTrack}});
        detail::setSource(cr, filled);
        cairo_fill(cr);
        // The shadow disc sits 0.5 lower and is filled first, so the knob covers all of it but a
        // thin lower rim.
        cairo_arc(cr, knobX, cy + 0.5, kKnob / 2, 0, 2 * std::numbers::pi);
        detail::setSource(cr, {0, 0, 0, 0.25 * alpha});
        cairo_fill(cr);
        cairo_arc(cr, knobX, cy, kKnob / 2 - 0.5, 0, 2 * std::numbers::pi);
        RGBA knob = e.env.scheme == ColorScheme::light ? RGBA{1, 1, 1, 1} : RGBA{0.8, 0.8, 0.82, 1};
        // Pressed, the knob darkens by 8%.
        if (e.pressed) knob = {knob.red * 0.92, knob.green * 0.92, knob.blue * 0.92, 1};
        knob.alpha *= alpha;
        detail::setSource(cr, knob);
        cairo_fill(cr);
        // The hover ring is stroked only when the slider is enabled.
        if (e.hovered && !e.env.disabled) {
            cairo_arc(cr, knobX, cy, kKnob / 2 + 1, 0, 2 * std::numbers::pi);
            detail::setSource(cr, detail::resolved(Paint::accent().opacity(0.5), e.env));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    }
};

}  // namespace

// Example: range 0–10, fraction 0.33, step 2 gives v 3.3, then round(1.65) = 2 steps, so 4. The
// final clamp catches rounding past the top: step 4 at fraction 1 gives round(2.5) = 3 steps = 12,
// which becomes 10.
std::optional<double> sliderValue(double fraction, SliderRange range, std::optional<double> step) {
    const double span = range.upper - range.lower;
    // An equal lower and upper bound is allowed and always yields that bound.
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || !std::isfinite(span) ||
        span < 0 || !std::isfinite(fraction))
        return std::nullopt;
    double v = range.lower + span * std::clamp(fraction, 0.0, 1.0);
    if (step) {
        if (!std::isfinite(*step)) return std::nullopt;
        // A zero or negative step is ignored and the value is not snapped.
        if (*step > 0) v = range.lower + std::round((v - range.lower) / *step) * *step;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return std::clamp(v, range.lower, range.upper);
}

View slider(Binding<double> value, SliderRange range, std::optional<double> step) {
    SliderNode n;
    n.value = std::move(value);
    n.range = range;
    n.step = step;
    return makeNode(std::move(n));
}

}  // namespace platform::ui
