// The accessibility backend's element at a position (AccessibilityBackend.h): the generic
// elements over the windows, then the kernel's one hit test.
#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "platform/runtime/Clock.h"
#include "sim/Kernel.h"
#include "sim/accessibility/Accessibility.h"
#include "sim/accessibility/AccessibilityBackend.h"
#include "sim/permissions/Permissions.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

// The hit test.

ax::AXError AccessibilityBackend::elementAtPosition(const ax::AXUIElementRef& application, float x,
                                                    float y, Duration timeout,
                                                    ax::AXUIElementRef& element) {
    const CGPoint point{static_cast<double>(x), static_cast<double>(y)};
    Duration cost{0};
    ax::AXError error = ax::kAXErrorSuccess;
    {
        auto lock = kernel_.lock();
        JournalEntry entry{"ax",
                           "AXUIElementCopyElementAtPosition",
                           0,
                           application->isSystemWide() ? "system-wide" : "application",
                           std::nullopt,
                           cg::describe(point),
                           0};
        const bool systemWide = application->isSystemWide();
        if (!permissions_.accessibilityEnabledLocked()) {
            error = ax::kAXErrorAPIDisabled;
        } else if (!systemWide && !kernel_.processLocked(application->pid())) {
            error = ax::kAXErrorInvalidUIElement;
        } else {
            kernel_.refreshStripLocked();
            // The generic elements other than the strip's tiles (the Dock's items and the like)
            // lie over the windows; the strip's tiles and the windows are the one hit test's.
            const ElementState* best = nullptr;
            for (const auto& [key, candidate] : accessibility_.elementsLocked().elements) {
                if (!systemWide && candidate.pid != application->pid()) continue;
                if (!candidate.frame || !cg::CGRectContainsPoint(*candidate.frame, point)) continue;
                if (kernel_.isStripTileLocked(candidate.pid, candidate.objectID)) continue;
                if (!kernel_.processLocked(candidate.pid)) continue;
                if (!best || candidate.order > best->order) best = &candidate;
            }
            std::optional<std::pair<pid_t, std::uint64_t>> hit;
            if (best) {
                hit = std::pair{best->pid, best->objectID};
            } else {
                const StackHit under = kernel_.hitTestLocked(
                    point, systemWide ? std::nullopt : std::optional<pid_t>(application->pid()));
                // The application's own windows have no elements in the machine.
                if (under.kind == StackHit::Kind::tile) {
                    hit = std::pair{under.pid, under.element};
                } else if (under.kind == StackHit::Kind::other ||
                           under.kind == StackHit::Kind::ownProcess) {
                    if (const WindowState* w = kernel_.windowLocked(under.window)) {
                        hit = std::pair{w->pid, w->objectID};
                        entry.window = w->id;
                    }
                }
            }
            if (!hit) {
                error = ax::kAXErrorNoValue;
            } else {
                entry.pid = hit->first;
                const ProcessState& owner = *kernel_.processLocked(hit->first);
                if (owner.hung || owner.latency >= timeout) {
                    cost = timeout;
                    error = ax::kAXErrorCannotComplete;
                } else {
                    cost = owner.latency;
                    element = ax::AXUIElement::make(hit->first, hit->second);
                }
            }
        }
        entry.result = error;
        kernel_.record(std::move(entry));
    }
    if (cost > Duration{0}) platform::runtime::blockFor(cost);
    return error;
}

}  // namespace sim
