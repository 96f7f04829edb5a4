/*
 * Interpolates toward the target by the animation's progress over elapsed seconds; a retarget
 * restarts from the value shown at that moment.
 */
#include "platform/ui/AnimatedValue.h"

#include <chrono>

namespace platform::ui {

double AnimatedValue::at(platform::runtime::Instant t) const {
    if (!animation || from == to) return to;
    const double elapsed = std::chrono::duration<double>(t - start).count();
    return from + (to - from) * animation->progress(elapsed);
}

bool AnimatedValue::retarget(double target, platform::runtime::Instant now,
                             std::optional<platform::observation::Animation> animation_) {
    // Same target: the running animation is left as it is.
    if (to == target) return false;
    *this = AnimatedValue{at(now), target, now, std::move(animation_)};
    return true;
}

}  // namespace platform::ui
