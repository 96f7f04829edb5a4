/*
 * Builds the onboarding window's root view: it picks the component for the coordinator's current
 * step, centres it alone in the fixed frame, and animates every change of step with the
 * coordinator's animation.
 */
#include "app/shell/OnboardingView.h"

#include "app/shell/OnboardingSteps.h"

namespace vistrel {

namespace ui = platform::ui;
using Step = OnboardingCoordinator::Step;

ui::View OnboardingView::body(ui::BodyContext&) const {
    const Step step = coordinator->step();
    ui::View current;
    switch (step) {
        case Step::welcome:
            current = ui::component(WelcomeStep{coordinator});
            break;
        case Step::accessibility:
            current = ui::component(AccessibilityStep{coordinator});
            break;
        case Step::screenRecording:
            current = ui::component(ScreenRecordingStep{coordinator});
            break;
    }
    // The animation is keyed on the step value, so a rebuild that keeps the same step does not
    // animate.
    return ui::zStack(ui::alignment::center, {current})
        .frame(kWidth, kHeight)
        .animation(OnboardingCoordinator::stepAnimation(), step)
        .tag("onboarding");
}

}  // namespace vistrel
