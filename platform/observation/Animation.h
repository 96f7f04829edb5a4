// Animations and animation transactions. An `Animation` is the intent of a change (a curve and
// its timing), never a running thing of its own; whoever shows the change (a view host, a
// window) reads it and presents the values in between. `withAnimation` runs a body inside a
// transaction, so that an observer told of a change made in the body can ask which animation
// the change was made in (`currentAnimation`). Transactions nest per thread: the innermost one
// decides, and `withAnimation(std::nullopt, …)` turns animation off inside an animated one.
#pragma once

#include <optional>
#include <utility>

namespace platform::observation {

struct Animation {
    enum class Curve { linear, easeIn, easeOut, easeInOut, spring };

    Curve curve = Curve::easeInOut;
    double duration = 0.35;  // seconds; for a spring, the time it takes to settle
    // Spring parameters (curve spring only).
    double response = 0;
    double dampingFraction = 0;
    double blendDuration = 0;

    static Animation linear(double duration) { return {Curve::linear, duration}; }
    static Animation easeIn(double duration) { return {Curve::easeIn, duration}; }
    static Animation easeOut(double duration) { return {Curve::easeOut, duration}; }
    static Animation easeInOut(double duration) { return {Curve::easeInOut, duration}; }
    // A spring that settles in about `response` seconds when critically damped; an underdamped
    // one (damping below 1) takes longer and overshoots.
    static Animation spring(double response, double dampingFraction, double blendDuration);

    // The share of the change shown `elapsed` seconds after it began: 0 before, 1 from the end
    // on (a spring may pass 1 on the way).
    double progress(double elapsed) const;

    friend bool operator==(const Animation&, const Animation&) = default;
};

namespace detail {
// The calling thread's innermost transaction; null outside any. Each slot is the animation of
// one transaction (absent: explicitly not animated).
struct TransactionFrame {
    std::optional<Animation> animation;
    TransactionFrame* outer = nullptr;
};
TransactionFrame*& currentTransaction();
}  // namespace detail

// The animation of the innermost transaction on this thread; none outside any transaction or
// inside one that turned animation off.
std::optional<Animation> currentAnimation();

// Runs `body` inside a transaction of `animation` and answers what it answers.
template <class F>
decltype(auto) withAnimation(std::optional<Animation> animation, F&& body) {
    detail::TransactionFrame frame{std::move(animation), detail::currentTransaction()};
    detail::currentTransaction() = &frame;
    struct Restore {
        detail::TransactionFrame* outer;
        ~Restore() { detail::currentTransaction() = outer; }
    } restore{frame.outer};
    return std::forward<F>(body)();
}

}  // namespace platform::observation
