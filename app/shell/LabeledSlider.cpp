#include "app/shell/LabeledSlider.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/foundation/NSNumberFormatter.h"
#include "platform/ui/controls/TextField.h"

namespace vistrel {

namespace ui = platform::ui;
using platform::foundation::NSNumberFormatter;

namespace {

constexpr double kLabelWidth = 56;
constexpr double kFieldWidth = 56;
constexpr double kUnitWidth = 28;
constexpr double kSpacing = 8;

// The "C" locale as an object of its own, made once: the reading of a typed number must not
// follow the process's locale, whose decimal separator may be a comma.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The white space the C library's reading would skip before a number.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value's bits: what tells two values apart for the change hook, so that a value that is
// not a number (never equal to itself) counts as one unchanged value.
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

std::string LabeledSlider::FormatStyle::format(double value) const {
    NSNumberFormatter formatter;
    formatter.minimumFractionDigits = fractionLength;
    formatter.maximumFractionDigits = fractionLength;
    formatter.roundingMode = NSNumberFormatter::RoundingMode::halfEven;
    formatter.usesGroupingSeparator = false;
    return formatter.stringFromNumber(value);
}

std::optional<double> LabeledSlider::parseTypedNumber(std::string_view typed) {
    if (typed.empty() || isCSpace(typed.front())) return std::nullopt;
    std::string text(typed);
    std::replace(text.begin(), text.end(), ',', '.');
    const locale_t c = cLocale();
    if (c == static_cast<locale_t>(nullptr)) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = strtod_l(begin, &end, c);
    // The whole text, also past a NUL byte inside it, must be the number.
    if (end != begin + text.size() || std::isnan(number)) return std::nullopt;
    return number;
}

double LabeledSlider::clamped(double number) const {
    if (number < range.lower) number = range.lower;
    if (number > range.upper) number = range.upper;
    return number;
}

void LabeledSlider::syncTextOnAppear(const ui::State<std::string>& textInput) const {
    textInput.set(formatStyle.format(value.get()));
}

void LabeledSlider::syncTextFromValue(double newValue, const ui::State<std::string>& textInput,
                                      bool isTextFieldFocused) const {
    if (isTextFieldFocused) return;
    textInput.set(formatStyle.format(newValue));
}

void LabeledSlider::commitTextInput(const ui::State<std::string>& textInput) const {
    if (const auto parsed = parseTypedNumber(textInput.get())) value.set(clamped(*parsed));
    textInput.set(formatStyle.format(value.get()));
}

ui::View LabeledSlider::body(ui::BodyContext& context) const {
    const auto textInput = context.state<std::string>("textInput", "");
    const auto isTextFieldFocused = context.state<bool>("isTextFieldFocused", false);
    const double current = value.get();

    ui::TextFieldOptions options;
    options.onSubmit = [row = *this, textInput] { row.commitTextInput(textInput); };
    // The focus leaving the field commits it; gaining it only records it.
    options.focused = ui::Binding<bool>([isTextFieldFocused] { return isTextFieldFocused.get(); },
                                        [row = *this, textInput, isTextFieldFocused](bool focused) {
                                            const bool left = isTextFieldFocused.get() && !focused;
                                            isTextFieldFocused.set(focused);
                                            if (left) row.commitTextInput(textInput);
                                        });
    options.alignment = ui::TextAlignment::trailing;

    ui::View field = ui::textField("", textInput, std::move(options))
                         .frame(kFieldWidth, std::nullopt)
                         .onAppear([row = *this, textInput] { row.syncTextOnAppear(textInput); })
                         .onChange<std::uint64_t>(
                             bitsOf(current), [row = *this, textInput, isTextFieldFocused](
                                                  const std::uint64_t&, const std::uint64_t& now) {
                                 row.syncTextFromValue(std::bit_cast<double>(now), textInput,
                                                       isTextFieldFocused.get());
                             });
    // A disabled row dims its texts as far as the toolkit's controls dim themselves.
    constexpr double kDisabledTextOpacity = 0.45;
    const double textOpacity = context.isEnabled() ? 1.0 : kDisabledTextOpacity;
    return ui::hStack(kSpacing, ui::VerticalAlignment::center,
                      {ui::verbatim(label)
                           .opacity(textOpacity)
                           .frame(kLabelWidth, std::nullopt, ui::alignment::leading),
                       ui::slider(value, range, step)
                           .accessibilityLabel(label)
                           .accessibilityValue(formatStyle.format(current) + " " + unit),
                       std::move(field),
                       ui::verbatim(unit)
                           .foreground(ui::Paint::secondary())
                           .opacity(textOpacity)
                           .frame(kUnitWidth, std::nullopt, ui::alignment::leading)});
}

}  // namespace vistrel
