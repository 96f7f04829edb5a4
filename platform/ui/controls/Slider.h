// A slider over a closed range, with an optional step: a press or drag on its track writes the
// value under the pointer — lower + round((v − lower) / step) × step with a step, clamped to the
// range. A range or step that is not finite, a range whose lower bound exceeds its upper one,
// and a value that comes out not finite write nothing; a step that is not above zero is no step.
// The knob shows the bound value (clamped; a value that is not a number at the lower end).
#pragma once

#include <optional>

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace platform::ui {

struct SliderRange {
    double lower = 0;
    double upper = 1;
};

View slider(Binding<double> value, SliderRange range, std::optional<double> step = std::nullopt);

// The value a slider over `range` writes for the share `fraction` (0 to 1) of its track;
// absent where it writes nothing.
std::optional<double> sliderValue(double fraction, SliderRange range, std::optional<double> step);

}  // namespace platform::ui
