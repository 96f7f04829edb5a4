// The library's permission state: the cached screen-capture answer that gates every capture,
// the screen-capture discovery pass and the preview passes, and the shared observable object
// with the current state of both grants, its refresh, and the operations that prompt the user
// and open the privacy panes of System Settings.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <variant>

#include "platform/runtime/Subject.h"
#include "vexilo/discovery/PermissionState.h"

namespace vexilo {

// The library-wide screen-capture answer: false while the library is headless; otherwise the
// answer cached at the first consultation (false when headless then, else the system's
// preflight), replaced only by SystemPermissions::refresh. Costs a flag test once computed;
// callable from any thread.
bool cachedScreenCaptureAccess();

// The System Settings addresses of the two privacy panes.
inline constexpr std::string_view kAccessibilityPaneAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr std::string_view kScreenRecordingPaneAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

class SystemPermissions : public std::enable_shared_from_this<SystemPermissions> {
  public:
    enum class PermissionType { accessibility, screenRecording };

    // The process's instance, made on first use and never destroyed.
    static const std::shared_ptr<SystemPermissions>& shared();
    // A separate instance (tests): accessibility from the system, screen capture from the
    // cached answer.
    static std::shared_ptr<SystemPermissions> create();

    // The state as last published; written only on the main thread, by the refresh.
    PermissionState currentState() const { return state_.value(); }
    // Receives the current state at once, then every change.
    platform::runtime::Publisher<PermissionState> currentStatePublisher() const {
        return state_.publisher();
    }
    // Told on the main thread just before the state changes.
    platform::runtime::Publisher<std::monostate> objectWillChange() const {
        return willChange_.publisher();
    }

    // Asks the system again in the background (the cached screen-capture answer is replaced
    // there) and publishes a change on the main thread; returns at once.
    void refresh();

    // The accessibility grant, asked of the system each time.
    bool isAccessibilityTrusted() const;
    // Prompts for the accessibility grant, then opens its privacy pane.
    void requestAccessibility() const;
    // Prompts for the Screen Recording grant (by creating a display stream, which is released
    // unstarted), then opens its privacy pane; does nothing while the library is headless.
    void requestScreenRecording() const;
    void openPrivacySettings(PermissionType type) const;

    struct Token {};
    explicit SystemPermissions(Token);

  private:
    static void applyRefresh(const std::weak_ptr<SystemPermissions>& weak, PermissionState fresh);

    platform::runtime::CurrentValueSubject<PermissionState> state_;
    platform::runtime::Subject<std::monostate> willChange_;
    // Guards the refresh's write of the cached screen-capture answer (which lives outside any
    // instance), so that writes of two refreshes do not interleave with its first computation.
    std::mutex lock_;
};

}  // namespace vexilo
