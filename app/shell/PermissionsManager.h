// The one observable model of the two system grants the application needs: Accessibility
// (everything that reads the Stage Manager strip and other applications' windows) and Screen
// Recording (window images). It learns them from the platform's own checks, checks again each
// time the application becomes active and on a poll while monitoring runs (every second while a
// grant is missing, every four once both are present), and opens the two privacy panes of
// System Settings. Before the user asked for Screen Recording it is read through the silent
// preflight; from then on through a shareable-content probe, which answers an error without the
// grant.
//
// Confined to the main thread and owned through std::shared_ptr (its tasks and its observer hold
// it weakly and do nothing once it is gone; releasing it cancels nothing). Readers of its fields
// through the accessors are told of changes through its observation registrar, and a write
// notifies only when the value changes. No operation reports a failure.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/observation/Observation.h"
#include "platform/runtime/Spawn.h"
#include "platform/runtime/Task.h"

namespace vistrel {

class PermissionsManager : public std::enable_shared_from_this<PermissionsManager> {
  public:
    // The observed fields, in declaration order.
    enum class Property : platform::observation::PropertyID {
        accessibilityGranted,
        screenRecordingGranted,
        didRequestScreenRecording,
        pollTask,
        activationObserver,
    };

    // The privacy panes' deep links.
    static constexpr const char* kAccessibilitySettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr const char* kScreenRecordingSettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

    // Both grants false, no poll task, no observer. Make it with std::make_shared.
    PermissionsManager() = default;
    PermissionsManager(const PermissionsManager&) = delete;
    PermissionsManager& operator=(const PermissionsManager&) = delete;

    // The last results of the checks, and whether the user asked for Screen Recording during
    // this run (once true, true until the process ends).
    bool accessibilityGranted() const;
    bool screenRecordingGranted() const;
    bool didRequestScreenRecording() const;
    // The running poll loop and the activation registration, when monitoring.
    const std::optional<platform::runtime::JoinHandle<void>>& pollTask() const;
    const std::optional<platform::foundation::NSObjectProtocol>& activationObserver() const;

    // Checks both grants at once (Screen Recording always through the preflight here),
    // registers for the application's activation unless registered, and starts the poll loop
    // unless it runs. On return both grants hold the platform's current answers.
    void startMonitoring();
    // Cancels and forgets the poll loop; removes and forgets the activation registration.
    void stopMonitoring();
    // Marks Screen Recording as requested and starts one Screen Recording check (the probe),
    // whose task and result are not kept.
    void requestScreenRecording();
    // Opens the Accessibility privacy pane; changes nothing here.
    void openAccessibilitySettings();
    // Marks Screen Recording as requested, then opens its privacy pane.
    void openScreenRecordingSettings();

  private:
    // The checks. Each stores its answer only when it differs from the field.
    void refreshAccessibility();
    void refreshScreenRecordingPreflight();
    // Starts and ends on the main thread; answers what it stored. The caller keeps the manager
    // alive while it waits.
    platform::runtime::Task<bool> refreshScreenRecording();
    void startPolling();
    void handleAppDidBecomeActive();

    void setAccessibilityGranted(bool value);
    void setScreenRecordingGranted(bool value);
    void setDidRequestScreenRecording(bool value);
    void setPollTask(std::optional<platform::runtime::JoinHandle<void>> task);
    void setActivationObserver(std::optional<platform::foundation::NSObjectProtocol> token);
    void access(Property property) const;
    void setFlag(bool& field, bool value, Property property);

    bool accessibilityGranted_ = false;
    bool screenRecordingGranted_ = false;
    bool didRequestScreenRecording_ = false;
    std::optional<platform::runtime::JoinHandle<void>> pollTask_;
    std::optional<platform::foundation::NSObjectProtocol> activationObserver_;
    platform::observation::ObservationRegistrar registrar_;
};

}  // namespace vistrel
