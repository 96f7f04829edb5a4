// The window lists: an application's windows as the preview panel shows them (filtered, in the
// window server's front-to-back order, the front window and the windows on another Space
// marked), and the windows of one Stage Manager tile in tile order. Both run on the main thread,
// keep no state between calls and never fail: every failure gives a smaller answer.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/stage/WindowInfo.h"
#include "app/stage/WindowLibrary.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/runtime/Task.h"

namespace vistrel {

// The user-defaults key that hides minimised windows when it holds false (the Boolean, or 0).
inline constexpr std::string_view kShowMinimizedWindowsKey = "showMinimizedWindows";

// The numbers of every window the window server lists but desktop elements, on screen or not;
// empty when the list cannot be read.
std::set<platform::cg::CGWindowID> listedWindowIDs();

// The application's windows, front to back. `showMinimized` overrides the user default
// "showMinimizedWindows" (read directly, not through the settings model; absent or not a
// Boolean by the model's rule, AppSettings::storedBool, means shown). Starts the library's refresh
// of the application's stale previews without waiting for it; its images reach later answers as the
// records' cached previews.
platform::runtime::Task<std::vector<WindowInfo>> windowsForApp(
    std::shared_ptr<WindowLibrary> library, platform::appkit::NSRunningApplicationRef application,
    std::optional<bool> showMinimized = std::nullopt);

// A tile's windows: the one application that owns them and its records of those ids, in tile
// order, each id once.
struct GroupWindows {
    platform::appkit::NSRunningApplicationRef application;
    std::vector<WindowInfo> windows;  // never empty
};

// Nothing when no id is left after repeats are removed, the ids belong to no listed window or
// to more than one application, that application no longer runs, or none of its records has
// one of the ids (filtered out, or not yet in the library's store).
platform::runtime::Task<std::optional<GroupWindows>> windowsForGroup(
    std::shared_ptr<WindowLibrary> library, std::vector<platform::cg::CGWindowID> windowIDs);

}  // namespace vistrel
