// The onboarding window's root view: the view of the coordinator's current step, alone in a
// 700 × 560-point frame, each change of step animated with the coordinator's spring (the old
// step slides out towards the leading edge, the new one in from the trailing edge). A step
// comes on screen fresh, with its own state reset. Its tree needs the application's
// PermissionsManager in the view environment (the grant steps read the grants from there).
#pragma once

#include <memory>

#include "app/shell/OnboardingCoordinator.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

struct OnboardingView {
    static constexpr double kWidth = 700;
    static constexpr double kHeight = 560;

    std::shared_ptr<OnboardingCoordinator> coordinator;

    platform::ui::View body(platform::ui::BodyContext& context) const;
};

}  // namespace vistrel
