// The settings window's row for one number: a label, a slider, a small text field and a unit
// side by side, both controls editing one Double through a two-way binding. The slider writes
// stepped values; the field takes any number a person types, with a decimal point or a decimal
// comma, clamps it into the row's range without rounding it to the step, and then shows the
// value again in the row's number format. While the field has the keyboard focus its text is the
// person's: changes of the value made meanwhile (the slider, a reset) do not reach it, and it is
// written only on Return or when the focus leaves the field (also when the field leaves the
// window while focused). Gaining the focus changes nothing.
//
// Showing a number: the current locale as it is at that moment (its decimal separator and its
// minus sign, through the platform's number formatter), exactly the row's fraction length of
// digits after the separator (none, and no separator, for 0), and never a grouping separator, so
// that a shown number always reads back as itself ("1000", not "1,000", which would read as 1).
// Rounding is half to even: a value exactly halfway between two shown numbers goes to the one
// whose last digit is even (150.5 shows "150" and 151.5 shows "152" with no fraction digits,
// 0.125 shows "0.12" with two). Halfway is judged on the shortest decimal that reads back as the
// Double, so 1.005, stored a little below it, still counts as halfway and shows "1.00". A value
// that is not a number shows as the formatter names it ("NaN"), an infinity as "∞".
//
// Reading a typed number: every comma becomes a point, then the C library's reading of a double
// in the "C" locale (an object of its own, whatever the process's locale) must take the whole
// text: an optional sign, digits with an optional point, an optional exponent, or the words for
// infinity; leading or trailing white space, any other character and "nan" do not parse, and a
// text that does not parse leaves the value as it was.
//
// Main thread only, like every view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Binding.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/controls/Slider.h"

namespace vistrel {

struct LabeledSlider {
    // How a value becomes text: the current locale's conventions with a fixed number of digits
    // after the decimal separator (see above).
    struct FormatStyle {
        int fractionLength = 0;

        std::string format(double value) const;
    };

    // Shown left of the slider as written (not looked up for a translation); also the slider's
    // accessibility label.
    std::string label;
    // The setting the row edits.
    platform::ui::Binding<double> value;
    // The slider's bounds and those of typed values.
    platform::ui::SliderRange range;
    // The distance between the slider's stops, from the lower bound.
    double step = 1;
    // Shown right of the field, dimmed.
    std::string unit;
    FormatStyle formatStyle;

    // The row: label (56 points), slider (the width left), field (56 points, its text at the
    // trailing edge) and unit (28 points), 8 points apart and centred vertically. Its two
    // states, the field's text ("" at first) and whether the field has the focus (not at
    // first), belong to the row on screen.
    platform::ui::View body(platform::ui::BodyContext& context) const;

    // The field came on screen: it shows the current value.
    void syncTextOnAppear(const platform::ui::State<std::string>& textInput) const;
    // The value changed to `newValue` after the field came on screen: the field shows it unless
    // it has the focus.
    void syncTextFromValue(double newValue, const platform::ui::State<std::string>& textInput,
                           bool isTextFieldFocused) const;
    // Return, or the focus leaving the field: a text that parses is clamped into the range and
    // written (also when it equals the value); then the field shows the value, parsed or not.
    void commitTextInput(const platform::ui::State<std::string>& textInput) const;

    // The number `text` holds, read as described above; nothing when it does not parse or
    // reads as not a number.
    static std::optional<double> parseTypedNumber(std::string_view text);
    // `number` clamped into the range, the lower bound first (so a range whose bounds are
    // crossed gives its upper bound).
    double clamped(double number) const;
};

}  // namespace vistrel
