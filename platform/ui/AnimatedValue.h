// A number presented along an animation: `from` when the change began at `start`, `to` once
// the animation has run (at once without one). Views' opacity, scale, offset and frame and the
// windows' alpha are each one of these; what reads a value mid-animation reads it at a virtual
// time with `at`.
#pragma once

#include <optional>

#include "platform/observation/Animation.h"
#include "platform/runtime/Clock.h"

namespace platform::ui {

struct AnimatedValue {
    double from = 1;
    double to = 1;
    platform::runtime::Instant start{};
    std::optional<platform::observation::Animation> animation;

    // The value shown at `t`.
    double at(platform::runtime::Instant t) const;
    // A value that rests at `value`.
    static AnimatedValue resting(double value) { return {value, value, {}, std::nullopt}; }
    // Heads for `target` from what is shown at `now`, along `animation` (at once without one).
    // Answers whether the target changed.
    bool retarget(double target, platform::runtime::Instant now,
                  std::optional<platform::observation::Animation> animation);
};

}  // namespace platform::ui
