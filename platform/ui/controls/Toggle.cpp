/*
 * Defines a component whose body, on every build, draws the control from the binding's current
 * value. The control is a switch or a checkbox built only from shapes, stacks and modifiers. It is
 * dimmed when the context is disabled. The whole row carries an accessibility value and a tap
 * gesture that writes the negated value back.
 */
#include "platform/ui/controls/Toggle.h"

#include "platform/ui/controls/ControlLook.h"

namespace platform::ui {

namespace {

struct Toggle {
    View label;
    Binding<bool> isOn;
    ToggleStyle style;

    View body(BodyContext& context) const {
        const bool on = isOn.get();
        const bool enabled = context.isEnabled();
        // The binding is read when the tap happens, not when the body is built, so two taps before
        // a rebuild still flip twice.
        auto flip = [binding = isOn] { binding.set(!binding.get()); };
        View control = style == ToggleStyle::switchStyle ? switchControl(on)
                                                         : checkbox(on, context.colorScheme());
        // Only the control is dimmed here; the label keeps its own look.
        control = control.opacity(enabled ? 1.0 : controlLook::kDisabledOpacity);
        View row =
            style == ToggleStyle::switchStyle
                ? hStack(8, VerticalAlignment::center, {label.layoutPriority(1), spacer(), control})
                : hStack(6, VerticalAlignment::center, {control, label});
        // The tap gesture covers the whole row, label included; the accessibility value is "1" or
        // "0".
        return row.accessibilityValue(on ? "1" : "0").onTapGesture(flip);
    }

    static View switchControl(bool on) {
        const double width = 32, height = 18, knob = 16;
        // The knob sits at the trailing end when on. Its padding of 1 keeps it 1 point in from the
        // capsule's ends.
        return zStack(on ? alignment::trailing : alignment::leading,
                      {Shape::capsule()
                           .fill(on ? Paint::accent() : Paint::primary().opacity(0.12))
                           .frame(width, height),
                       Shape::circle()
                           .fill(Paint::white())
                           .frame(knob, knob)
                           .shadow({Paint::black().opacity(0.3), 1, 0, 0.5})
                           .padding(kHorizontal, 1)})
            .tag("switch");
    }

    static View checkbox(bool on, ColorScheme scheme) {
        const double side = 14;
        // Unchecked: the scheme's control fill (white in the light scheme, a dark grey in the
        // dark one).
        View box = on ? Shape::roundedRectangle(3).fill(Paint::accent()).frame(side, side)
                      : Shape::roundedRectangle(3)
                            .fill(controlLook::bezelFill(scheme))
                            .frame(side, side)
                            .overlay(Shape::roundedRectangle(3).strokeBorder(
                                Paint::primary().opacity(0.3), 1));
        // The checkmark is overlaid only when the box is checked.
        if (on) {
            box = box.overlay(systemImage("checkmark")
                                  .font(Font::system(10, FontWeight::bold))
                                  .foreground(Paint::white()));
        }
        return box.tag("checkbox");
    }
};

}  // namespace

View toggle(View label, Binding<bool> isOn, ToggleStyle style) {
    return component(Toggle{std::move(label), std::move(isOn), style});
}

View toggle(std::string titleKey, Binding<bool> isOn, ToggleStyle style) {
    return toggle(text(std::move(titleKey)), std::move(isOn), style);
}

}  // namespace platform::ui
