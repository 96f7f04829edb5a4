/*
 * Implements the onboarding's step machine and window handle. Reads of `step` and `window`
 * register with the observation registrar, and writes go through `withMutation` only when the
 * stored value differs. `advance()` moves welcome to Accessibility to Screen Recording under the
 * step animation, and past the last step hands control to the owner's callback instead.
 */
#include "app/shell/OnboardingCoordinator.h"

#include <utility>

#include "app/shell/ApplicationCalls.h"

namespace vistrel {

namespace appkit = platform::appkit;
using platform::observation::PropertyID;

// A linear scan comparing each case's int value: raw 1 finds accessibility, while raw 3 or -1
// matches no case and gives nothing.
std::optional<OnboardingCoordinator::Step> OnboardingCoordinator::stepFromRawValue(int raw) {
    for (Step step : allSteps) {
        if (static_cast<int>(step) == raw) return step;
    }
    return std::nullopt;
}

platform::observation::Animation OnboardingCoordinator::stepAnimation() {
    return platform::observation::Animation::spring(0.5, 1.0, 0);
}

OnboardingCoordinator::OnboardingCoordinator(std::shared_ptr<PermissionsManager> permissions,
                                             std::function<void()> onComplete)
    : permissions_(std::move(permissions)), onComplete_(std::move(onComplete)) {}

OnboardingCoordinator::Step OnboardingCoordinator::step() const {
    registrar_.access(static_cast<PropertyID>(Property::step));
    return step_;
}

std::shared_ptr<appkit::NSWindow> OnboardingCoordinator::window() const {
    registrar_.access(static_cast<PropertyID>(Property::window));
    return window_.lock();
}

void OnboardingCoordinator::setWindow(const std::shared_ptr<appkit::NSWindow>& window) {
    // Compares the locked pointer, so once the held window has gone it counts as null, and storing
    // null then does not notify.
    if (window_.lock() == window) return;
    registrar_.withMutation(static_cast<PropertyID>(Property::window), [&] { window_ = window; });
}

void OnboardingCoordinator::advance() {
    // The initial value is overwritten in every case that reaches setStep. Screen Recording
    // returns early, so the step stays and the callback runs again on each call.
    Step target = Step::welcome;
    switch (step_) {
        case Step::welcome:
            target = Step::accessibility;
            break;
        case Step::accessibility:
            target = Step::screenRecording;
            break;
        case Step::screenRecording:
            if (onComplete_) onComplete_();
            return;
    }
    // setStep runs inside withAnimation so that the step's mutation notification is made under the
    // spring animation.
    platform::observation::withAnimation(stepAnimation(), [&] { setStep(target); });
}

void OnboardingCoordinator::bringToFront() {
    if (auto shown = window()) shown->setLevel(appkit::NSFloatingWindowLevel);
    // Read again: the window is held weakly.
    if (auto shown = window()) shown->makeKeyAndOrderFront();
    activateApplicationIgnoringOtherApps();
}

void OnboardingCoordinator::setStep(Step step) {
    if (step_ == step) return;
    registrar_.withMutation(static_cast<PropertyID>(Property::step), [&] { step_ = step; });
}

}  // namespace vistrel
