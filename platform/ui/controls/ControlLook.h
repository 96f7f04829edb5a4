// The look the form controls share: the bezel of a field or a pop-up button and the dimming of
// a disabled control. Internal to the controls.
#pragma once

#include "platform/ui/View.h"

namespace platform::ui::controlLook {

inline constexpr double kDisabledOpacity = 0.45;
inline constexpr double kCornerRadius = 5;

// The background of a field or button bezel in `scheme`.
inline Paint bezelFill(ColorScheme scheme) {
    return scheme == ColorScheme::light ? Paint::white() : Paint::white().opacity(0.1);
}
inline Paint bezelBorder() { return Paint::primary().opacity(0.2); }

}  // namespace platform::ui::controlLook
