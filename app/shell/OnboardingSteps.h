// The three steps the onboarding window shows one at a time: the welcome, the Accessibility
// step and the Screen Recording step. Each is one centred column — a large symbol, a title, an
// explanatory text and the step's buttons — that slides in from the trailing edge and out
// towards the leading one. The two grant steps show a request state or a granted state by the
// grant the permissions model reports, bring the window forward on every change of their grant,
// and lower the window to the normal level before asking the system for the grant, so that the
// system's dialog or settings window can come above it. The Accessibility step moves on by
// itself 600 ms after its grant arrives, if it is still the step on show.
//
// The permissions model is read from the view environment (the coordinator's own when the
// environment holds none). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/shell/OnboardingCoordinator.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

// A text whose `**…**` runs are drawn bold, shown without the markers (`parseBoldMarkers` on
// the translation). `key`, markers and all, stays the localizable key.
platform::ui::View textWithBoldRuns(std::string key);

struct WelcomeStep {
    std::shared_ptr<OnboardingCoordinator> coordinator;

    platform::ui::View body(platform::ui::BodyContext& context) const;
};

struct AccessibilityStep {
    std::shared_ptr<OnboardingCoordinator> coordinator;

    platform::ui::View body(platform::ui::BodyContext& context) const;

    // "Request Access": lowers the window to the normal level and asks for the grant with the
    // system's prompt. The answer reaches the step only through the permissions model.
    void requestAccessibility() const;
    // A change of the grant while the step shows: brings the window forward; the first change
    // to granted (`didAutoAdvance` still false) also schedules the advance 600 ms later.
    void accessibilityChanged(bool granted, const platform::ui::State<bool>& didAutoAdvance) const;
};

struct ScreenRecordingStep {
    std::shared_ptr<OnboardingCoordinator> coordinator;

    platform::ui::View body(platform::ui::BodyContext& context) const;

    // "Request Access": the button turns to "Checking…" and is disabled, the window is lowered
    // to the normal level, and the permissions model probes for the grant.
    void requestScreenRecording(PermissionsManager& permissions,
                                const platform::ui::State<bool>& didRequest) const;
    // A change of the grant while the step shows: brings the window forward.
    void grantChanged() const;
    // The application became active while the step shows: without the grant the request
    // button is enabled again.
    void appDidBecomeActive(const PermissionsManager& permissions,
                            const platform::ui::State<bool>& didRequest) const;
};

}  // namespace vistrel
