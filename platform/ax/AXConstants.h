// The accessibility interface's names: attributes, roles, subroles, actions and notifications,
// spelled as the interface spells them. The simulated machine and the library use the same
// constants, so a typo cannot make them disagree.
#pragma once

#include <string_view>

namespace platform::ax {

// Attributes.
inline constexpr std::string_view kAXRoleAttribute = "AXRole";
// Read together with the role: a subrole such as kAXStandardWindowSubrole narrows an element whose
// role is kAXWindowRole.
inline constexpr std::string_view kAXSubroleAttribute = "AXSubrole";
inline constexpr std::string_view kAXTitleAttribute = "AXTitle";
// Position and size are separate attributes, and no frame attribute is listed, so reading or
// setting a window's frame takes two calls.
inline constexpr std::string_view kAXPositionAttribute = "AXPosition";
inline constexpr std::string_view kAXSizeAttribute = "AXSize";
inline constexpr std::string_view kAXMinimizedAttribute = "AXMinimized";
inline constexpr std::string_view kAXFullScreenAttribute = "AXFullScreen";
inline constexpr std::string_view kAXMainAttribute = "AXMain";
inline constexpr std::string_view kAXFocusedAttribute = "AXFocused";
inline constexpr std::string_view kAXParentAttribute = "AXParent";
inline constexpr std::string_view kAXChildrenAttribute = "AXChildren";
inline constexpr std::string_view kAXWindowsAttribute = "AXWindows";
inline constexpr std::string_view kAXMainWindowAttribute = "AXMainWindow";
inline constexpr std::string_view kAXFocusedWindowAttribute = "AXFocusedWindow";
// Asked of the system-wide element (role kAXSystemWideRole) rather than of a single application.
inline constexpr std::string_view kAXFocusedApplicationAttribute = "AXFocusedApplication";
inline constexpr std::string_view kAXFrontmostAttribute = "AXFrontmost";
inline constexpr std::string_view kAXHiddenAttribute = "AXHidden";
// The four button attribute strings are spelled exactly like the four button subroles below, so
// the same text serves as both an attribute name and a subrole value.
inline constexpr std::string_view kAXCloseButtonAttribute = "AXCloseButton";
inline constexpr std::string_view kAXMinimizeButtonAttribute = "AXMinimizeButton";
inline constexpr std::string_view kAXZoomButtonAttribute = "AXZoomButton";
inline constexpr std::string_view kAXFullScreenButtonAttribute = "AXFullScreenButton";
// Equal in text to kAXWindowRole; only the place where it is used tells the two apart.
inline constexpr std::string_view kAXWindowAttribute = "AXWindow";
inline constexpr std::string_view kAXEnabledAttribute = "AXEnabled";

// Roles and subroles.
inline constexpr std::string_view kAXApplicationRole = "AXApplication";
inline constexpr std::string_view kAXSystemWideRole = "AXSystemWide";
// Equal in text to kAXWindowAttribute, so compare a role against this constant and never against
// the attribute name by accident.
inline constexpr std::string_view kAXWindowRole = "AXWindow";
inline constexpr std::string_view kAXButtonRole = "AXButton";
inline constexpr std::string_view kAXListRole = "AXList";
inline constexpr std::string_view kAXStandardWindowSubrole = "AXStandardWindow";
inline constexpr std::string_view kAXDialogSubrole = "AXDialog";
inline constexpr std::string_view kAXFloatingWindowSubrole = "AXFloatingWindow";
// These four subroles share their strings with the button attributes above.
inline constexpr std::string_view kAXCloseButtonSubrole = "AXCloseButton";
inline constexpr std::string_view kAXMinimizeButtonSubrole = "AXMinimizeButton";
inline constexpr std::string_view kAXZoomButtonSubrole = "AXZoomButton";
inline constexpr std::string_view kAXFullScreenButtonSubrole = "AXFullScreenButton";

// Actions.
inline constexpr std::string_view kAXPressAction = "AXPress";
inline constexpr std::string_view kAXRaiseAction = "AXRaise";

// Notifications.
inline constexpr std::string_view kAXWindowCreatedNotification = "AXWindowCreated";
inline constexpr std::string_view kAXUIElementDestroyedNotification = "AXUIElementDestroyed";
// Miniaturized and deminiaturized come as a pair, as do hidden and shown; code that tracks a
// window's or application's state needs to register both of each pair.
inline constexpr std::string_view kAXWindowMiniaturizedNotification = "AXWindowMiniaturized";
inline constexpr std::string_view kAXWindowDeminiaturizedNotification = "AXWindowDeminiaturized";
inline constexpr std::string_view kAXApplicationHiddenNotification = "AXApplicationHidden";
inline constexpr std::string_view kAXApplicationShownNotification = "AXApplicationShown";
inline constexpr std::string_view kAXFocusedWindowChangedNotification = "AXFocusedWindowChanged";
inline constexpr std::string_view kAXWindowResizedNotification = "AXWindowResized";
// Moves and resizes arrive as separate notifications, just as position and size are separate
// attributes.
inline constexpr std::string_view kAXWindowMovedNotification = "AXWindowMoved";
inline constexpr std::string_view kAXTitleChangedNotification = "AXTitleChanged";
// Distinct from kAXFocusedWindowChangedNotification, in the same way that the main-window and
// focused-window attributes are distinct.
inline constexpr std::string_view kAXMainWindowChangedNotification = "AXMainWindowChanged";

}  // namespace platform::ax
