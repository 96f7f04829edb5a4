/*
 * Identifies the Stage Manager strip tile under a screen point through accessibility. The element
 * at the point must be a button owned by the process with the window manager's bundle id. Its
 * window-ids attribute and its frame then make up the group. Any failed call or unexpected shape
 * along the way gives nothing.
 */
#include "app/stage/StageManagerHoverDetector.h"

#include <string_view>

#include "app/stage/AXFrame.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXConstants.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/CF.h"

namespace vistrel {

namespace ax = platform::ax;
namespace cf = platform::cf;

namespace {
constexpr std::string_view kWindowManagerBundleID = "com.apple.WindowManager";
constexpr std::string_view kWindowsIDsAttribute = "AXWindowsIDs";
}  // namespace

std::optional<StageManagerHoverDetector::Group> StageManagerHoverDetector::groupAtPoint(double x,
                                                                                        double y) {
    // The platform takes 32-bit coordinates; the narrowing clamps instead of overflowing.
    const float fx = cf::detail::clampFromDouble<float>(x);
    const float fy = cf::detail::clampFromDouble<float>(y);
    ax::AXUIElementRef element;
    if (ax::AXUIElementCopyElementAtPosition(ax::AXUIElementCreateSystemWide(), fx, fy, &element) !=
            ax::kAXErrorSuccess ||
        !element) {
        return std::nullopt;
    }
    cf::TypeRef role;
    if (ax::AXUIElementCopyAttributeValue(element, ax::kAXRoleAttribute, &role) !=
        ax::kAXErrorSuccess) {
        return std::nullopt;
    }
    auto roleText = cf::cast<cf::String>(role);
    // The role is checked before the process lookup, so an element that is not a button costs no
    // application query.
    if (!roleText || roleText->value() != ax::kAXButtonRole) return std::nullopt;

    pid_t pid = 0;
    if (ax::AXUIElementGetPid(element, &pid) != ax::kAXErrorSuccess) return std::nullopt;
    auto application =
        platform::appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    // Buttons of any other application are rejected, so only elements owned by the window manager
    // match.
    if (!application || application->bundleIdentifier() != kWindowManagerBundleID) {
        return std::nullopt;
    }

    cf::TypeRef ids;
    if (ax::AXUIElementCopyAttributeValue(element, kWindowsIDsAttribute, &ids) !=
        ax::kAXErrorSuccess) {
        return std::nullopt;
    }
    auto numbers = cf::arrayOf<cf::Number>(ids);
    // An attribute that is not a list of numbers, or a tile that lists no windows, gives no group.
    if (!numbers || numbers->empty()) return std::nullopt;
    Group group;
    group.windowIDs.reserve(numbers->size());
    // The numbers come from another process: a negative, NaN or too large value converts by the
    // platform numbers' clamped rules (to 0 or the largest window number), never undefined.
    for (const auto& number : *numbers) group.windowIDs.push_back(number->uint32Value());

    // The frame is read last, so a tile whose frame cannot be read is dropped even after its ids
    // have been gathered.
    auto frame = axFrame(element);
    if (!frame) return std::nullopt;
    group.frame = *frame;
    return group;
}

}  // namespace vistrel
