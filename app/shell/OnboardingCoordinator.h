// The onboarding's state: which of its three steps shows (welcome, Accessibility, Screen
// Recording), the way forward through them, the owner's callback when the user moves past the
// last one, and bringing the onboarding window forward when a grant changes. Only the owner
// makes one, one per onboarding window: the window's view tree owns it, it holds the window
// weakly and the permissions model strongly, and it has no timers or tasks of its own.
//
// Observable and confined to the main thread: readers of `step` and `window` through their
// accessors are told of changes, and a write notifies only when the value changes.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/PermissionsManager.h"
#include "platform/appkit/NSWindow.h"
#include "platform/observation/Animation.h"
#include "platform/observation/Observation.h"

namespace vistrel {

class OnboardingCoordinator : public std::enable_shared_from_this<OnboardingCoordinator> {
  public:
    enum class Step : int { welcome = 0, accessibility = 1, screenRecording = 2 };
    static constexpr std::array<Step, 3> allSteps = {Step::welcome, Step::accessibility,
                                                     Step::screenRecording};
    // The step of `raw`; none outside 0 to 2.
    static std::optional<Step> stepFromRawValue(int raw);

    // The observed fields.
    enum class Property : platform::observation::PropertyID { step, window };

    // The animation of a change of step: a critically damped spring of half a second.
    static platform::observation::Animation stepAnimation();

    // Starts at `welcome` with no window. `onComplete` runs, inside advance(), each time the
    // user advances past the last step. Make it with std::make_shared.
    OnboardingCoordinator(std::shared_ptr<PermissionsManager> permissions,
                          std::function<void()> onComplete);
    OnboardingCoordinator(const OnboardingCoordinator&) = delete;
    OnboardingCoordinator& operator=(const OnboardingCoordinator&) = delete;

    Step step() const;
    const std::shared_ptr<PermissionsManager>& permissions() const { return permissions_; }
    // The onboarding window while it exists; null once it has gone or before the owner set it.
    std::shared_ptr<platform::appkit::NSWindow> window() const;
    // Held weakly; notifies only when another window (or none instead of one) is stored.
    void setWindow(const std::shared_ptr<platform::appkit::NSWindow>& window);

    // Welcome to Accessibility to Screen Recording, each change made in the step animation;
    // past Screen Recording the step stays and `onComplete` runs (on every such call).
    void advance();
    // Raises the window to the floating level, makes it key and orders it front, then
    // activates the application ignoring other applications (also without a window).
    void bringToFront();

  private:
    void setStep(Step step);

    Step step_ = Step::welcome;
    const std::shared_ptr<PermissionsManager> permissions_;
    const std::function<void()> onComplete_;
    std::weak_ptr<platform::appkit::NSWindow> window_;
    platform::observation::ObservationRegistrar registrar_;
};

}  // namespace vistrel
