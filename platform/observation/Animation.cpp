/*
 * Holds each thread's innermost animation transaction, which `withAnimation` pushes and pops, and
 * maps elapsed time to progress for each curve, with springs following a damped oscillator.
 */
#include "platform/observation/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::observation {

namespace detail {
// A function-local thread_local returned by reference, so each thread keeps its own frame pointer
// and `withAnimation` can assign through it.
TransactionFrame*& currentTransaction() {
    thread_local TransactionFrame* frame = nullptr;
    return frame;
}
}  // namespace detail

std::optional<Animation> currentAnimation() {
    const detail::TransactionFrame* frame = detail::currentTransaction();
    if (!frame) return std::nullopt;
    return frame->animation;
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    Animation a{Curve::spring, 0, response, dampingFraction, blendDuration};
    // Settled: within 0.1 % of the target. A critically damped spring with period `response`
    // gets there after about 1.5 periods; less damping rings longer.
    const double damping = std::clamp(dampingFraction, 0.05, 1.0);
    // Damping is clamped to 0.05–1, so the duration stretches at most twentyfold; for example,
    // response 0.5 and damping 1 give 0.75 s, and damping 0.5 gives 1.5 s.
    a.duration = std::max(0.0, response) * 1.5 / damping;
    return a;
}

double Animation::progress(double elapsed) const {
    // Zero, negative or NaN elapsed time gives 0, and a zero, negative or NaN duration jumps
    // straight to 1.
    if (!(elapsed > 0)) return 0;
    if (!(duration > 0) || elapsed >= duration) return 1;
    const double t = elapsed / duration;
    switch (curve) {
        case Curve::linear:
            return t;
        case Curve::easeIn:
            return t * t * t;
        case Curve::easeOut:
            return 1 - std::pow(1 - t, 3);
        case Curve::easeInOut:
            return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case Curve::spring: {
            // Springs use elapsed seconds rather than t, with angular frequency 2π/response and
            // response floored at 1 ms; at damping 1, response 1 and s = 1 this gives 1 −
            // (1+2π)e^(−2π) ≈ 0.986.
            const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
            const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
            const double s = elapsed;
            if (zeta >= 1) return 1 - (1 + omega * s) * std::exp(-omega * s);
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            return 1 - std::exp(-zeta * omega * s) *
                           (std::cos(wd * s) + zeta * omega / wd * std::sin(wd * s));
        }
    }
    // Reached only for a curve value outside the enumeration.
    return 1;
}

}  // namespace platform::observation
