// The library's rules for telling real, user-facing windows from everything else an application
// exposes: the standard-window test on an accessibility window, the eligibility test on a
// window-server window, the acceptance test that weeds out ghost windows (listed by the
// accessibility interface but invisible to the user), the matching of an accessibility window
// to its window-server window, a fuzzy title comparison, and the test that tells a live window
// element from a dead one. Stateless: every answer comes from its arguments and what the
// platform answers at the moment of the call.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXUIElement.h"
#include "vexilo/discovery/CGWindowDescriptor.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace vexilo {

// Whether the acceptance test lets through an off-screen window that belongs to no visible
// Space; discovery always rejects them.
enum class OffScreenWindows { reject, allow };

// The acceptance test's answer, naming the rule that decided it.
enum class WindowAcceptance {
    accepted,
    ghost,          // off screen on a Space that shows: "Rejecting ghost window"
    staleSpace,     // off screen, only on Spaces that do not show
    notMainWindow,  // off screen in no Space, and not the main window
};

// The window state as the store last recorded it, for the validity test.
struct RecordedWindowState {
    bool isMinimized = false;
    bool isOwnerHidden = false;
};

class WindowEnumerator {
  public:
    static constexpr double kMinimumWindowSide = 100.0;
    static constexpr double kOpacityFloor = 0.01;
    static constexpr double kFrameTolerance = 2.0;
    static constexpr double kWordOverlapThreshold = 0.9;

    // The process's window-server windows at layer 0, in window-server order.
    std::vector<CGWindowDescriptor> windowDescriptors(pid_t pid) const;

    // The element's own window id when the window server gives one (excluded or not), else
    // matchWindowID's answer.
    std::optional<CGWindowID> windowID(const AXUIElementRef& element,
                                       std::span<const CGWindowDescriptor> descriptors,
                                       const std::set<CGWindowID>& excluded) const;
    // The descriptor that the element matches, outside `excluded`: by exact trimmed title, then
    // by frame within 2 points, then by title containment.
    std::optional<CGWindowID> matchWindowID(const AXUIElementRef& element,
                                            std::span<const CGWindowDescriptor> descriptors,
                                            const std::set<CGWindowID>& excluded) const;

    bool isStandardWindow(const AXUIElementRef& element) const;
    bool isEligibleWindow(CGWindowID window, const CGWindowDescriptor& descriptor) const;

    // Whether the window is one the user can see or bring back; logs each rejection.
    bool acceptWindow(const AXUIElementRef& element, CGWindowID window,
                      const CGWindowDescriptor& descriptor,
                      const platform::appkit::NSRunningApplication& application,
                      const std::set<SpaceID>& onScreenSpaces, OffScreenWindows offScreen) const;
    // The same test, with the same log lines, answering which rule decided.
    WindowAcceptance acceptance(const AXUIElementRef& element, CGWindowID window,
                                const CGWindowDescriptor& descriptor,
                                const platform::appkit::NSRunningApplication& application,
                                const std::set<SpaceID>& onScreenSpaces,
                                OffScreenWindows offScreen) const;

    // Whether the element still names a live window. A window recorded as minimised, or of a
    // hidden application, is taken as live without asking.
    bool isValidElement(const AXUIElementRef& element, RecordedWindowState recorded) const;

    // Whether two titles name the same window: nine in ten words shared (case ignored), or one
    // contained in the other. An empty title is contained in nothing.
    bool titlesMatch(std::string_view a, std::string_view b) const;
};

}  // namespace vexilo
