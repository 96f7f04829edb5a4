// What an accessibility watcher reports: one case per notification it registers, carrying the
// element the notification named (none for the application being hidden or revealed), and the
// registration list of those eleven notifications, in the order of every registration and
// removal.
#pragma once

#include <array>
#include <string_view>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXUIElement.h"

namespace vexilo {

class AccessibilityEvent {
  public:
    enum class Kind {
        windowCreated,
        windowDestroyed,
        windowMinimized,
        windowRestored,
        windowFocused,
        windowResized,
        windowMoved,
        titleChanged,
        mainWindowChanged,
        applicationHidden,
        applicationRevealed,
    };

    AccessibilityEvent(Kind kind, platform::ax::AXUIElementRef element);

    Kind kind() const { return kind_; }
    // The element the notification named; null for applicationHidden and applicationRevealed.
    const platform::ax::AXUIElementRef& element() const { return element_; }

  private:
    Kind kind_;
    platform::ax::AXUIElementRef element_;
};

// The case's name as declared ("windowMoved").
std::string_view toString(AccessibilityEvent::Kind kind);

// The notifications every watcher registers on its process's application element, in this
// order for every registration and every removal.
inline constexpr std::array<std::string_view, 11> kWatchedNotifications = {
    platform::ax::kAXWindowCreatedNotification,
    platform::ax::kAXUIElementDestroyedNotification,
    platform::ax::kAXWindowMiniaturizedNotification,
    platform::ax::kAXWindowDeminiaturizedNotification,
    platform::ax::kAXApplicationHiddenNotification,
    platform::ax::kAXApplicationShownNotification,
    platform::ax::kAXFocusedWindowChangedNotification,
    platform::ax::kAXWindowResizedNotification,
    platform::ax::kAXWindowMovedNotification,
    platform::ax::kAXTitleChangedNotification,
    platform::ax::kAXMainWindowChangedNotification,
};

}  // namespace vexilo
