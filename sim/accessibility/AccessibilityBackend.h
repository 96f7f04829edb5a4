// The accessibility backend of the simulated machine: answers the accessibility calls from the
// kernel's processes and windows, applies its faults, journals every call and keeps observer
// registrations for delivery.
//
// Answers, in this order: accessibility off: kAXErrorAPIDisabled; an element of a process that
// does not run (never did, or quit): kAXErrorInvalidUIElement; a hung process, or one slower
// than the time-out: kAXErrorCannotComplete after the time-out; an object that is gone (a closed
// window, its buttons): kAXErrorInvalidUIElement after the latency; then an override, then the
// element's own answer: kAXErrorAttributeUnsupported for an attribute it does not have,
// kAXErrorNoValue for one it has without a value (a window without title), kAXErrorIllegalArgument
// for a set with a value of the wrong type, kAXErrorActionUnsupported for an unknown action.
// Writes and actions change the machine: "AXPosition", "AXSize", "AXMinimized", "AXFullScreen",
// "AXMain" and "AXFocused" (raise the window), the application's "AXHidden" and "AXFrontmost"
// (true activates it); "AXRaise" on a window; "AXPress" on its close button (closes it),
// minimise button, and zoom button (leaves full screen, else zooms a window with a zoomed frame,
// else enters full screen).
// AXUIElementGetPid answers from the handle while the process runs, also for a closed window.
// An observer can be made only for a running process (else kAXErrorIllegalArgument).
//
// The element at a position answers, at a point of the global top-left coordinates: the generic
// element (Accessibility.h) other than the strip's tiles whose frame contains it, the latest made
// first; else what the kernel's one hit test finds there (Kernel.h): a tile of the strip (its
// element), a window of the table (the window element); over one of the application's own
// windows, or over nothing, no element (kAXErrorNoValue). The strip is brought up to date first.
// On an application element it looks at that process's elements and windows only. The process
// under the point answers like any call (hung, slow, gone). Journals area "ax", call
// "AXUIElementCopyElementAtPosition", the pid of the element found, name the point.
//
// Not simulated: the elements inside a window (its buttons are never the answer of a hit test).
#pragma once

#include <utility>

#include "platform/ax/Backend.h"
#include "platform/runtime/Clock.h"
#include "sim/Journal.h"
#include "sim/Kernel.h"

namespace sim {

using Duration = platform::ax::Duration;

class Accessibility;
class Capture;
class Permissions;
class Unresponsive;

class AccessibilityBackend final : public platform::ax::Backend {
  public:
    AccessibilityBackend(Kernel& kernel, Accessibility& accessibility,
                         const Permissions& permissions, Unresponsive& unresponsive,
                         Capture& capture)
        : kernel_(kernel),
          accessibility_(accessibility),
          permissions_(permissions),
          unresponsive_(unresponsive),
          capture_(capture) {}

    platform::ax::AXError copyAttributeValue(const platform::ax::AXUIElementRef& element,
                                             std::string_view attribute, Duration timeout,
                                             platform::cf::TypeRef& value) override;
    platform::ax::AXError setAttributeValue(const platform::ax::AXUIElementRef& element,
                                            std::string_view attribute,
                                            const platform::cf::TypeRef& value,
                                            Duration timeout) override;
    platform::ax::AXError performAction(const platform::ax::AXUIElementRef& element,
                                        std::string_view action, Duration timeout) override;
    platform::ax::AXError getPid(const platform::ax::AXUIElementRef& element, Duration timeout,
                                 pid_t& pid) override;
    platform::ax::AXError getWindow(const platform::ax::AXUIElementRef& element, Duration timeout,
                                    platform::cg::CGWindowID& window) override;
    platform::ax::AXError createObserver(pid_t pid) override;
    platform::ax::AXError addNotification(const platform::ax::AXObserverRef& observer,
                                          const platform::ax::AXUIElementRef& element,
                                          std::string_view notification, void* refcon,
                                          Duration timeout) override;
    platform::ax::AXError removeNotification(const platform::ax::AXObserverRef& observer,
                                             const platform::ax::AXUIElementRef& element,
                                             std::string_view notification,
                                             Duration timeout) override;
    // The hit test over generic elements and windows (ElementAtPosition.cpp).
    platform::ax::AXError elementAtPosition(const platform::ax::AXUIElementRef& application,
                                            float x, float y, Duration timeout,
                                            platform::ax::AXUIElementRef& element) override;
    // False for the kinds the accessibility area refuses (Accessibility::setAXValueCreationFails).
    bool createsValue(platform::ax::AXValueType type) override;

  private:
    struct Target;
    struct Gate;
    // Called with the kernel's lock held. `resolve` writes what the element names into the
    // call's journal entry.
    Target resolve(const platform::ax::AXUIElement& element, std::string_view name,
                   JournalEntry& entry);
    Gate gate(Target& target, Duration timeout, bool needsObject);
    platform::ax::AXError read(const Target& target, std::string_view attribute,
                               platform::cf::TypeRef& value);
    platform::ax::AXError write(const Target& target, std::string_view attribute,
                                const platform::cf::TypeRef& value);
    platform::ax::AXError act(const Target& target, std::string_view action);
    // Every call's frame: under the kernel's lock (its ChangeLock for a call that changes the
    // machine) `body(entry, cost)` answers the call, writing into its journal entry what the
    // call names (the area "ax" and the call are written already) and into `cost` the time the
    // call takes; the call is journalled with its answer, and its time paid once the lock is
    // released, like a thread blocked in the call.
    enum class Access { read, change };
    template <Access access, class Body>
    platform::ax::AXError journalledCall(const char* call, Body&& body);
    // One call on an element, in its frame: `prepare` runs, the element is resolved, the gate
    // answers what it refuses or makes wait, and otherwise `answer`.
    struct NoPreparation {
        void operator()() const {}
    };
    template <Access access, class Answer, class Prepare = NoPreparation>
    platform::ax::AXError answerCall(const platform::ax::AXUIElementRef& element, const char* call,
                                     std::string_view name, Duration timeout, bool needsObject,
                                     Answer&& answer, Prepare&& prepare = {});
    void pressZoom(const WindowState& window);

    Kernel& kernel_;
    Accessibility& accessibility_;
    const Permissions& permissions_;
    Unresponsive& unresponsive_;
    Capture& capture_;
};

template <AccessibilityBackend::Access access, class Body>
platform::ax::AXError AccessibilityBackend::journalledCall(const char* call, Body&& body) {
    Duration cost{0};
    platform::ax::AXError error;
    {
        auto hold = [&] {
            if constexpr (access == Access::change) {
                return Kernel::ChangeLock(kernel_);
            } else {
                return kernel_.lock();
            }
        };
        auto lock = hold();
        JournalEntry entry;
        entry.area = "ax";
        entry.call = call;
        error = body(entry, cost);
        entry.result = error;
        kernel_.record(std::move(entry));
    }
    if (cost > Duration{0}) platform::runtime::blockFor(cost);
    return error;
}

}  // namespace sim
