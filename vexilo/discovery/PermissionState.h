// The library's view of the two grants it needs: Accessibility (to read and act on other
// applications' windows) and Screen Recording (to capture window images).
#pragma once

namespace vexilo {

struct PermissionState {
    bool accessibilityGranted = false;
    bool screenCaptureGranted = false;

    bool allGranted() const { return accessibilityGranted && screenCaptureGranted; }
    friend bool operator==(const PermissionState&, const PermissionState&) = default;
};

}  // namespace vexilo
