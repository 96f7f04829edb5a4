// The accessibility backend's element at a position (AccessibilityBackend.h): the generic
// elements over the windows, then the kernel's one hit test.
#include <optional>
#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "sim/Kernel.h"
#include "sim/accessibility/Accessibility.h"
#include "sim/accessibility/AccessibilityBackend.h"
#include "sim/permissions/Permissions.h"

namespace sim {

namespace ax = platform::ax;
namespace cg = platform::cg;

namespace {

// A process and one of its accessibility objects.
using Object = std::pair<pid_t, std::uint64_t>;

// What answers at `point`, the lock held: the generic elements other than the strip's tiles (the
// Dock's items and the like) lie over the windows; the strip's tiles and the windows are the one
// hit test's. With `only`, the elements and windows of that process alone. `window` is set to
// the window found.
std::optional<Object> objectAtLocked(Kernel& kernel, const Accessibility& accessibility,
                                     CGPoint point, std::optional<pid_t> only,
                                     std::optional<CGWindowID>& window) {
    kernel.refreshStripLocked();
    const ElementState* best = nullptr;
    for (const auto& [key, candidate] : accessibility.elementsLocked().elements) {
        if (only && candidate.pid != *only) continue;
        if (!candidate.frame || !cg::CGRectContainsPoint(*candidate.frame, point)) continue;
        if (kernel.isStripTileLocked(candidate.pid, candidate.objectID)) continue;
        if (!kernel.processLocked(candidate.pid)) continue;
        if (!best || candidate.order > best->order) best = &candidate;
    }
    if (best) return Object{best->pid, best->objectID};
    const StackHit under = kernel.hitTestLocked(point, only);
    // The application's own windows have no elements in the machine.
    if (under.kind == StackHit::Kind::tile) return Object{under.pid, under.element};
    if (under.kind != StackHit::Kind::other && under.kind != StackHit::Kind::ownProcess) {
        return std::nullopt;
    }
    const WindowState* w = kernel.windowLocked(under.window);
    if (!w) return std::nullopt;
    window = w->id;
    return Object{w->pid, w->objectID};
}

}  // namespace

ax::AXError AccessibilityBackend::elementAtPosition(const ax::AXUIElementRef& application, float x,
                                                    float y, Duration timeout,
                                                    ax::AXUIElementRef& element) {
    const CGPoint point{static_cast<double>(x), static_cast<double>(y)};
    return journalledCall<Access::read>(
        "AXUIElementCopyElementAtPosition", [&](JournalEntry& entry, Duration& cost) {
            const bool systemWide = application->isSystemWide();
            entry.element = systemWide ? "system-wide" : "application";
            entry.name = cg::describe(point);
            if (!permissions_.accessibilityEnabledLocked()) return ax::kAXErrorAPIDisabled;
            if (!systemWide && !kernel_.processLocked(application->pid())) {
                return ax::kAXErrorInvalidUIElement;
            }
            const std::optional<Object> hit = objectAtLocked(
                kernel_, accessibility_, point,
                systemWide ? std::nullopt : std::optional<pid_t>(application->pid()), entry.window);
            if (!hit) return ax::kAXErrorNoValue;
            entry.pid = hit->first;
            // The process found answers like any call: hung or too slow, after the time-out.
            const ProcessState& owner = *kernel_.processLocked(hit->first);
            if (owner.hung || owner.latency >= timeout) {
                cost = timeout;
                return ax::kAXErrorCannotComplete;
            }
            cost = owner.latency;
            element = ax::AXUIElement::make(hit->first, hit->second);
            return ax::kAXErrorSuccess;
        });
}

}  // namespace sim
