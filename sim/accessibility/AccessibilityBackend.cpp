/*
 * Answers the simulated machine's accessibility calls from the kernel's processes, windows and
 * objects. Each element call goes through answerCall inside journalledCall, under the kernel's
 * lock. `resolve` turns the handle into a Target and fills the journal entry. `gate` refuses or
 * delays the call by permission, hang, latency or missing object. Otherwise an override from the
 * Accessibility area, or else read, write or act, answers against kernel state. The time a call
 * costs is paid after the lock is released, and observer registrations live in the kernel for
 * delivery.
 */
#include "sim/accessibility/AccessibilityBackend.h"

#include <algorithm>
#include <array>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "sim/Kernel.h"
#include "sim/accessibility/Accessibility.h"
#include "sim/capture/Capture.h"
#include "sim/permissions/Permissions.h"
#include "sim/unresponsive/Unresponsive.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;
using ax::AXUIElement;

namespace {

// The notifications an application element accepts in addNotification; any other name there
// answers kAXErrorNotificationUnsupported.
const std::array<std::string_view, 11> kApplicationNotifications = {
    ax::kAXWindowCreatedNotification,        ax::kAXUIElementDestroyedNotification,
    ax::kAXWindowMiniaturizedNotification,   ax::kAXWindowDeminiaturizedNotification,
    ax::kAXApplicationHiddenNotification,    ax::kAXApplicationShownNotification,
    ax::kAXFocusedWindowChangedNotification, ax::kAXWindowResizedNotification,
    ax::kAXWindowMovedNotification,          ax::kAXTitleChangedNotification,
    ax::kAXMainWindowChangedNotification,
};

// A window's notifications: the application list without window creation, hide and show, and
// focused or main window changes.
const std::array<std::string_view, 6> kWindowNotifications = {
    ax::kAXUIElementDestroyedNotification,   ax::kAXWindowMiniaturizedNotification,
    ax::kAXWindowDeminiaturizedNotification, ax::kAXWindowResizedNotification,
    ax::kAXWindowMovedNotification,          ax::kAXTitleChangedNotification,
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    // A linear scan, which is enough for these short fixed arrays.
    return std::ranges::find(names, name) != names.end();
}

// The machine's own answers are made directly, so that a refused AXValueCreate
// (Accessibility::setAXValueCreationFails) fails only the values the system makes.
cf::TypeRef point(CGPoint p) {
    return std::make_shared<const ax::AXValue>(ax::AXValue::Token{}, p);
}
cf::TypeRef size(CGSize s) { return std::make_shared<const ax::AXValue>(ax::AXValue::Token{}, s); }

}  // namespace

// What an element names, worked out under the kernel's lock.
struct AccessibilityBackend::Target {
    // `gone` is the default, and resolve leaves it for a missing process or a missing object.
    // `object` covers windows, their buttons and generic elements.
    enum class Kind { systemWide, application, object, gone };
    Kind kind = Kind::gone;
    // Null for system-wide and for a process that does not run; gate tells the two apart by
    // `kind`. For an object that is gone but whose process runs, it is set.
    const ProcessState* process = nullptr;
    // Null unless the object's window is found; the window and button paths of read, write and act
    // dereference it.
    const WindowState* window = nullptr;
    // Meaningful only when `kind` is `object`.
    Kernel::ObjectKind objectKind = Kernel::ObjectKind::window;
    // Copied from the handle before any lookup, so it is set even for a target that is gone.
    std::uint64_t objectID = 0;
};

// What gate decides before the element is asked; when `answered` is false the call goes on to its
// answer.
struct AccessibilityBackend::Gate {
    bool answered = false;  // the call ends here with `error`
    ax::AXError error = ax::kAXErrorSuccess;
    // Time the caller blocks once the lock is released: zero, the process's latency, or the whole
    // timeout.
    Duration cost{0};
};

// Works outward from the handle: system-wide first, then the process, then the application, then
// the object. It stops at the first level that answers or is missing. It stamps pid, name and an
// element label into the journal entry on every path.
AccessibilityBackend::Target AccessibilityBackend::resolve(const AXUIElement& element,
                                                           std::string_view name,
                                                           JournalEntry& entry) {
    Target t;
    t.objectID = element.objectID();
    entry.pid = element.pid();
    entry.name = std::string(name);
    // System-wide returns before any process lookup, so `process` stays null and gate tells it
    // apart only by `kind`.
    if (element.isSystemWide()) {
        t.kind = Target::Kind::systemWide;
        entry.element = "system-wide";
        return t;
    }
    t.process = kernel_.processLocked(element.pid());
    // A missing process leaves kind `gone` with a null process; gate answers
    // kAXErrorInvalidUIElement at once, with no latency charged.
    if (!t.process) {
        entry.element = "gone";
        return t;
    }
    if (element.isApplication()) {
        t.kind = Target::Kind::application;
        entry.element = "application";
        return t;
    }
    const auto object = kernel_.objectLocked(element.pid(), element.objectID());
    // A missing object of a running process keeps the process pointer. Gate then charges its
    // latency before refusing, and getPid can still answer.
    if (!object) {
        entry.element = "gone";
        return t;
    }
    t.kind = Target::Kind::object;
    t.objectKind = object->kind;
    t.window = kernel_.windowLocked(object->window);
    // The window id is journalled only when the window still resolves.
    if (t.window) entry.window = object->window;
    // Buttons are journalled under their subrole names; generic elements and windows under plain
    // labels.
    switch (t.objectKind) {
        case Kernel::ObjectKind::element:
            entry.element = "element";
            break;
        case Kernel::ObjectKind::window:
            entry.element = "window";
            break;
        case Kernel::ObjectKind::closeButton:
            entry.element = ax::kAXCloseButtonSubrole;
            break;
        case Kernel::ObjectKind::minimizeButton:
            entry.element = ax::kAXMinimizeButtonSubrole;
            break;
        case Kernel::ObjectKind::zoomButton:
            entry.element = ax::kAXZoomButtonSubrole;
            break;
    }
    return t;
}

// The faults and failures that answer before the element itself is asked: the service switched
// off, a process that is gone or does not answer, an object that is gone.
AccessibilityBackend::Gate AccessibilityBackend::gate(Target& target, Duration timeout,
                                                      bool needsObject) {
    Gate g;
    // Permission is checked first, even for the system-wide element, and costs nothing.
    if (!permissions_.accessibilityEnabledLocked())
        return {true, ax::kAXErrorAPIDisabled, Duration{0}};
    // The system-wide element has no process, so it never hangs and never pays latency.
    if (target.kind == Target::Kind::systemWide) return g;
    if (!target.process) return {true, ax::kAXErrorInvalidUIElement, Duration{0}};
    const bool hung = unresponsive_.callHangsLocked(target.process->pid);
    const ProcessState& p = *target.process;
    // A latency equal to the timeout also fails. For example, latency 2s with timeout 1s answers
    // kAXErrorCannotComplete after 1s, as does any hang.
    if (hung || p.latency >= timeout) return {true, ax::kAXErrorCannotComplete, timeout};
    // The latency is charged even when the object turns out to be gone below.
    g.cost = p.latency;
    // With `needsObject` false (getPid) a gone object falls through to the answer with kind
    // `gone`.
    if (needsObject && target.kind == Target::Kind::gone) {
        g.answered = true;
        g.error = ax::kAXErrorInvalidUIElement;
    }
    return g;
}

ax::AXError AccessibilityBackend::read(const Target& t, std::string_view attribute,
                                       cf::TypeRef& value) {
    using namespace platform::ax;
    auto element = [](pid_t pid, std::uint64_t id) -> cf::TypeRef {
        return AXUIElement::make(pid, id);
    };
    // An unset string answers kAXErrorNoValue and leaves `value` untouched; copyAttributeValue
    // clears it afterwards.
    auto optionalString = [&](const std::optional<std::string>& s) {
        if (!s) return kAXErrorNoValue;
        value = cf::makeString(*s);
        return kAXErrorSuccess;
    };
    auto optionalElement = [&](pid_t pid, std::optional<std::uint64_t> id) {
        if (!id) return kAXErrorNoValue;
        value = element(pid, *id);
        return kAXErrorSuccess;
    };

    // System-wide answers only its role and the focused application; every other attribute is
    // unsupported.
    if (t.kind == Target::Kind::systemWide) {
        if (attribute == kAXRoleAttribute) return optionalString(std::string(kAXSystemWideRole));
        if (attribute == kAXFocusedApplicationAttribute) {
            // With no frontmost process the focused application has no value.
            if (!kernel_.frontmostLocked()) return kAXErrorNoValue;
            value = element(*kernel_.frontmostLocked(), AXUIElement::kApplicationObjectID);
            return kAXErrorSuccess;
        }
        return kAXErrorAttributeUnsupported;
    }

    // Reached only through copyAttributeValue, whose gate has already refused a missing process or
    // object, so `process` is set here.
    const ProcessState& p = *t.process;
    if (t.kind == Target::Kind::application) {
        // Takes the first of the process's windows flagged main, or none; it relies on every
        // listed window id resolving in the kernel.
        auto mainWindow = [&]() -> std::optional<std::uint64_t> {
            for (CGWindowID id : p.windows) {
                const WindowState& w = (*kernel_.windowLocked(id));
                if (w.main) return w.objectID;
            }
            return std::nullopt;
        };
        if (attribute == kAXRoleAttribute) return optionalString(std::string(kAXApplicationRole));
        if (attribute == kAXTitleAttribute) return optionalString(p.name);
        // AXWindows and AXChildren give the same array, which is empty rather than kAXErrorNoValue
        // when no window is listed.
        if (attribute == kAXWindowsAttribute || attribute == kAXChildrenAttribute) {
            std::vector<cf::TypeRef> windows;
            for (CGWindowID id : p.windows) {
                const WindowState& w = (*kernel_.windowLocked(id));
                // Windows on another Space are left out; remote tokens still reach them.
                if (kernel_.listedInAXWindowsLocked(w)) {
                    windows.push_back(element(p.pid, w.objectID));
                }
            }
            value = cf::makeArray(std::move(windows));
            return kAXErrorSuccess;
        }
        // The focused window and the main window answer the same element, whether or not the
        // application is frontmost.
        if (attribute == kAXFocusedWindowAttribute || attribute == kAXMainWindowAttribute) {
            return optionalElement(p.pid, mainWindow());
        }
        if (attribute == kAXHiddenAttribute) {
            value = cf::makeBoolean(p.hidden);
            return kAXErrorSuccess;
        }
        if (attribute == kAXFrontmostAttribute) {
            // False when no process is frontmost, since an empty optional never equals a pid.
            value = cf::makeBoolean(kernel_.frontmostLocked() == p.pid);
            return kAXErrorSuccess;
        }
        return kAXErrorAttributeUnsupported;
    }

    // Generic elements are answered entirely by the Accessibility area.
    if (t.objectKind == Kernel::ObjectKind::element) {
        return accessibility_.readElementLocked(p.pid, t.objectID, attribute, value);
    }
    const WindowState& w = *t.window;
    if (t.objectKind != Kernel::ObjectKind::window) {
        // Buttons answer role AXButton, a subrole by kind, their window as both parent and window,
        // and are always enabled.
        const char* subrole = t.objectKind == Kernel::ObjectKind::closeButton ? "AXCloseButton"
                              : t.objectKind == Kernel::ObjectKind::minimizeButton
                                  ? "AXMinimizeButton"
                                  : "AXZoomButton";
        if (attribute == kAXRoleAttribute) return optionalString(std::string(kAXButtonRole));
        if (attribute == kAXSubroleAttribute) return optionalString(std::string(subrole));
        if (attribute == kAXParentAttribute || attribute == kAXWindowAttribute) {
            return optionalElement(p.pid, w.objectID);
        }
        if (attribute == kAXEnabledAttribute) {
            value = cf::booleanTrue();
            return kAXErrorSuccess;
        }
        return kAXErrorAttributeUnsupported;
    }

    auto boolean = [&](bool b) {
        value = cf::makeBoolean(b);
        return kAXErrorSuccess;
    };
    // Role, subrole and title are optional; a window without a title answers kAXErrorNoValue.
    if (attribute == kAXRoleAttribute) return optionalString(w.role);
    if (attribute == kAXSubroleAttribute) return optionalString(w.subrole);
    if (attribute == kAXTitleAttribute) return optionalString(w.title);
    if (attribute == kAXPositionAttribute) {
        value = point(w.frame.origin);
        return kAXErrorSuccess;
    }
    if (attribute == kAXSizeAttribute) {
        value = size(w.frame.size);
        return kAXErrorSuccess;
    }
    if (attribute == kAXMinimizedAttribute) return boolean(w.minimized);
    if (attribute == kAXFullScreenAttribute) return boolean(w.fullScreen);
    if (attribute == kAXMainAttribute) return boolean(w.main);
    // True only for the main window of the frontmost process; the main window of a background
    // application answers false.
    if (attribute == kAXFocusedAttribute)
        return boolean(w.main && kernel_.frontmostLocked() == p.pid);
    // A window's parent is its application element, not the system-wide element.
    if (attribute == kAXParentAttribute) {
        value = element(p.pid, AXUIElement::kApplicationObjectID);
        return kAXErrorSuccess;
    }
    if (attribute == kAXChildrenAttribute) {
        std::vector<cf::TypeRef> children;
        // The buttons the window has, in close, minimise, zoom order; absent ones are skipped, so
        // a window without buttons gives an empty array.
        for (auto id : {w.closeButtonID, w.minimizeButtonID, w.zoomButtonID}) {
            if (id) children.push_back(element(p.pid, *id));
        }
        value = cf::makeArray(std::move(children));
        return kAXErrorSuccess;
    }
    if (attribute == kAXCloseButtonAttribute) return optionalElement(p.pid, w.closeButtonID);
    if (attribute == kAXMinimizeButtonAttribute) return optionalElement(p.pid, w.minimizeButtonID);
    if (attribute == kAXZoomButtonAttribute) return optionalElement(p.pid, w.zoomButtonID);
    return kAXErrorAttributeUnsupported;
}

ax::AXError AccessibilityBackend::write(const Target& t, std::string_view attribute,
                                        const cf::TypeRef& value) {
    using namespace platform::ax;
    // Nothing on the system-wide element can be set.
    if (t.kind == Target::Kind::systemWide) return kAXErrorAttributeUnsupported;
    // The gate has refused a missing process or object before write runs, so `process` is set
    // here.
    const pid_t pid = t.process->pid;
    if (t.kind == Target::Kind::application) {
        if (attribute == kAXHiddenAttribute) {
            // A value that does not bridge to a boolean answers kAXErrorIllegalArgument and leaves
            // the machine unchanged.
            auto hidden = cf::bridgeToBool(value);
            if (!hidden) return kAXErrorIllegalArgument;
            kernel_.setHiddenLocked(pid, *hidden);
            return kAXErrorSuccess;
        }
        if (attribute == kAXFrontmostAttribute) {
            auto front = cf::bridgeToBool(value);
            if (!front) return kAXErrorIllegalArgument;
            // Setting frontmost to false is accepted and does nothing.
            if (*front) kernel_.activateLocked(pid);
            return kAXErrorSuccess;
        }
        return kAXErrorAttributeUnsupported;
    }
    // Buttons and generic elements have no settable attributes.
    if (t.objectKind != Kernel::ObjectKind::window) return kAXErrorAttributeUnsupported;

    const WindowState& w = *t.window;
    auto axValue = cf::cast<AXValue>(value);
    if (attribute == kAXPositionAttribute) {
        CGPoint p;
        // When the value does not yield a point, the set answers kAXErrorIllegalArgument and the
        // window does not move.
        if (!AXValueGetValue(axValue, kAXValueCGPointType, &p)) return kAXErrorIllegalArgument;
        kernel_.setWindowOriginLocked(w.id, p);
        return kAXErrorSuccess;
    }
    if (attribute == kAXSizeAttribute) {
        CGSize s;
        if (!AXValueGetValue(axValue, kAXValueCGSizeType, &s)) return kAXErrorIllegalArgument;
        kernel_.setWindowSizeLocked(w.id, s);
        return kAXErrorSuccess;
    }
    // All four take a boolean; a non-boolean fails before any of them changes the machine.
    if (attribute == kAXMinimizedAttribute || attribute == kAXFullScreenAttribute ||
        attribute == kAXMainAttribute || attribute == kAXFocusedAttribute) {
        auto flag = cf::bridgeToBool(value);
        if (!flag) return kAXErrorIllegalArgument;
        if (attribute == kAXMinimizedAttribute) {
            *flag ? kernel_.minimizeLocked(w.id) : kernel_.restoreLocked(w.id);
        } else if (attribute == kAXFullScreenAttribute) {
            // Full screen follows the flag both ways, unlike main and focused below.
            kernel_.setFullScreenLocked(w.id, *flag);
        } else if (*flag) {
            // Making a window main (or focused) brings it to the front of its application.
            kernel_.raiseLocked(w.id);
        }
        // Setting main or focused to false succeeds without any change.
        return kAXErrorSuccess;
    }
    return kAXErrorAttributeUnsupported;
}

ax::AXError AccessibilityBackend::act(const Target& t, std::string_view action) {
    using namespace platform::ax;
    // Applications, the system-wide element and objects whose window is not found have no actions.
    if (t.kind != Target::Kind::object || !t.window) return kAXErrorActionUnsupported;
    const CGWindowID id = t.window->id;
    switch (t.objectKind) {
        case Kernel::ObjectKind::window:
            // A window takes only AXRaise.
            if (action != kAXRaiseAction) return kAXErrorActionUnsupported;
            kernel_.raiseLocked(id);
            return kAXErrorSuccess;
        case Kernel::ObjectKind::closeButton:
        case Kernel::ObjectKind::minimizeButton:
        case Kernel::ObjectKind::zoomButton:
        case Kernel::ObjectKind::element:
            break;
    }
    // The kinds that fall through take only AXPress. A generic element accepts it and succeeds,
    // since none of the three ifs below matches it.
    if (action != kAXPressAction) return kAXErrorActionUnsupported;
    if (t.objectKind == Kernel::ObjectKind::closeButton) kernel_.closeLocked(id);
    if (t.objectKind == Kernel::ObjectKind::minimizeButton) kernel_.minimizeLocked(id);
    if (t.objectKind == Kernel::ObjectKind::zoomButton) pressZoom(*t.window);
    return kAXErrorSuccess;
}

// The zoom button leaves full screen; otherwise it zooms a window that has a zoomed frame and
// takes any other window to full screen.
void AccessibilityBackend::pressZoom(const WindowState& window) {
    // Full screen is checked first, so pressing zoom on a full-screen window with a zoomed frame
    // only leaves full screen.
    if (window.fullScreen) {
        kernel_.setFullScreenLocked(window.id, false);
    } else if (window.zoomedFrame) {
        kernel_.zoomLocked(window.id);
    } else {
        kernel_.setFullScreenLocked(window.id, true);
    }
}

// Takes the kernel's lock itself and is not journalled, because it runs outside any element call.
bool AccessibilityBackend::createsValue(ax::AXValueType type) {
    auto lock = kernel_.lock();
    return !accessibility_.valueCreationFailsLocked(type);
}

namespace {

// The override of a call that answers a number: its error, or its number handed to `take`; a
// value that is not a number fails the call.
template <class Take>
ax::AXError numberOverride(const Accessibility::Override& answer, Take take) {
    // An error override is returned as the call's answer.
    if (auto* e = std::get_if<ax::AXError>(&answer)) return *e;
    // Anything other than a number fails with kAXErrorFailure and leaves the output untouched.
    auto n = cf::cast<cf::Number>(std::get<cf::TypeRef>(answer));
    if (!n) return ax::kAXErrorFailure;
    take(*n);
    return ax::kAXErrorSuccess;
}

}  // namespace

// `prepare` runs before resolve, still under the lock, so it runs even for calls the gate then
// refuses.
template <AccessibilityBackend::Access access, class Answer, class Prepare>
ax::AXError AccessibilityBackend::answerCall(const ax::AXUIElementRef& element, const char* call,
                                             std::string_view name, Duration timeout,
                                             bool needsObject, Answer&& answer, Prepare&& prepare) {
    return journalledCall<access>(call, [&](JournalEntry& entry, Duration& cost) {
        prepare();
        Target t = resolve(*element, name, entry);
        Gate g = gate(t, timeout, needsObject);
        // The cost is taken from the gate even when it answers, so a timeout is paid in full.
        cost = g.cost;
        return g.answered ? g.error : answer(t);
    });
}

ax::AXError AccessibilityBackend::copyAttributeValue(const ax::AXUIElementRef& element,
                                                     std::string_view attribute, Duration timeout,
                                                     cf::TypeRef& value) {
    const ax::AXError error = answerCall<Access::read>(
        element, "AXUIElementCopyAttributeValue", attribute, timeout, true,
        [&](const Target& t) {
            // Overrides are keyed by pid, object id and attribute, and are consulted only after
            // the gate, so a hung or slow process still wins over one.
            auto it = accessibility_.overridesLocked().find(
                {element->pid(), element->objectID(), std::string(attribute)});
            if (it == accessibility_.overridesLocked().end()) return read(t, attribute, value);
            if (auto* e = std::get_if<ax::AXError>(&it->second)) return *e;
            // A null override is a success without a value.
            value = std::get<cf::TypeRef>(it->second);
            return ax::kAXErrorSuccess;
        },
        [&] {
            // Reading a window's position or size is noted with the capture area before the gate,
            // so refused reads are noted too.
            if (attribute == ax::kAXPositionAttribute || attribute == ax::kAXSizeAttribute) {
                capture_.noteThreadLocked(true);
            }
        });
    // Any failure clears `value`, so kAXErrorNoValue or a refused call never hands back a stale or
    // partial value.
    if (error != ax::kAXErrorSuccess) value = nullptr;
    return error;
}

ax::AXError AccessibilityBackend::setAttributeValue(const ax::AXUIElementRef& element,
                                                    std::string_view attribute,
                                                    const cf::TypeRef& value, Duration timeout) {
    return answerCall<Access::change>(
        element, "AXUIElementSetAttributeValue", attribute, timeout, true, [&](const Target& t) {
            // A "set "-prefixed override comes first, then the plain attribute's. Only an error
            // override applies; a value override is ignored and the write goes on.
            auto it = accessibility_.overridesLocked().find(
                {element->pid(), element->objectID(), "set " + std::string(attribute)});
            if (it == accessibility_.overridesLocked().end()) {
                it = accessibility_.overridesLocked().find(
                    {element->pid(), element->objectID(), std::string(attribute)});
            }
            if (it != accessibility_.overridesLocked().end() &&
                std::holds_alternative<ax::AXError>(it->second)) {
                return std::get<ax::AXError>(it->second);
            }
            return write(t, attribute, value);
        });
}

ax::AXError AccessibilityBackend::performAction(const ax::AXUIElementRef& element,
                                                std::string_view action, Duration timeout) {
    return answerCall<Access::change>(
        element, "AXUIElementPerformAction", action, timeout, true, [&](const Target& t) {
            // Action overrides share the attribute key space, keyed by the action name; only
            // errors apply.
            auto it = accessibility_.overridesLocked().find(
                {element->pid(), element->objectID(), std::string(action)});
            if (it != accessibility_.overridesLocked().end() &&
                std::holds_alternative<ax::AXError>(it->second)) {
                return std::get<ax::AXError>(it->second);
            }
            return act(t, action);
        });
}

ax::AXError AccessibilityBackend::getPid(const ax::AXUIElementRef& element, Duration timeout,
                                         pid_t& pid) {
    // The process id is part of the handle: a closed window of a running process still answers
    // it, so the object is not looked up.
    return answerCall<Access::read>(
        element, "AXUIElementGetPid", "", timeout, false, [&](const Target& t) {
            // The system-wide element has no pid to answer.
            if (t.kind == Target::Kind::systemWide) return ax::kAXErrorIllegalArgument;
            auto it = accessibility_.overridesLocked().find(
                {element->pid(), element->objectID(), "AXUIElementGetPid"});
            if (it != accessibility_.overridesLocked().end()) {
                // An override's number is read as a 32-bit pid.
                return numberOverride(it->second,
                                      [&](const cf::Number& n) { pid = n.int32Value(); });
            }
            pid = element->pid();
            return ax::kAXErrorSuccess;
        });
}

ax::AXError AccessibilityBackend::getWindow(const ax::AXUIElementRef& element, Duration timeout,
                                            platform::cg::CGWindowID& window) {
    return answerCall<Access::read>(
        element, "_AXUIElementGetWindow", "", timeout, true, [&](const Target& t) {
            // An override's number is taken as the window id.
            auto it = accessibility_.overridesLocked().find(
                {element->pid(), element->objectID(), "_AXUIElementGetWindow"});
            if (it != accessibility_.overridesLocked().end()) {
                return numberOverride(it->second,
                                      [&](const cf::Number& n) { window = n.uint32Value(); });
            }
            // Only a window element has a window id; buttons, generic elements and applications
            // answer kAXErrorIllegalArgument.
            if (t.kind == Target::Kind::object && t.objectKind == Kernel::ObjectKind::window) {
                window = t.window->id;
                return ax::kAXErrorSuccess;
            }
            return ax::kAXErrorIllegalArgument;
        });
}

ax::AXError AccessibilityBackend::createObserver(pid_t pid) {
    // No gate here: creating an observer never waits on a hung or slow process, and its cost stays
    // zero.
    return journalledCall<Access::read>("AXObserverCreate", [&](JournalEntry& entry, Duration&) {
        entry.pid = pid;
        entry.element = "application";
        // Checks run in order: permission, a running process, then the area's configured creation
        // fault.
        if (!permissions_.accessibilityEnabledLocked()) return ax::kAXErrorAPIDisabled;
        if (!kernel_.processLocked(pid)) return ax::kAXErrorIllegalArgument;
        if (accessibility_.observerCreationFailsLocked(pid)) return ax::kAXErrorFailure;
        return ax::kAXErrorSuccess;
    });
}

ax::AXError AccessibilityBackend::addNotification(const ax::AXObserverRef& observer,
                                                  const ax::AXUIElementRef& element,
                                                  std::string_view notification, void* refcon,
                                                  Duration timeout) {
    return answerCall<Access::read>(
        element, "AXObserverAddNotification", notification, timeout, true,
        [&](const Target& t) {
            // Applications and windows use the lists above, buttons and generic elements accept
            // only destruction, and the system-wide element accepts none.
            const bool supported =
                t.kind == Target::Kind::application
                    ? contains(kApplicationNotifications, notification)
                : t.kind == Target::Kind::object
                    ? (t.objectKind == Kernel::ObjectKind::window
                           ? contains(kWindowNotifications, notification)
                           : notification == ax::kAXUIElementDestroyedNotification)
                    : false;
            auto same = [&](const Registration& r) {
                return r.observerID == observer->observerID() && r.pid == element->pid() &&
                       r.objectID == element->objectID() && r.notification == notification;
            };
            // An element of another process is refused before its notification is even checked for
            // support.
            if (element->pid() != observer->pid()) return ax::kAXErrorIllegalArgument;
            if (!supported) return ax::kAXErrorNotificationUnsupported;
            // Duplicates are matched on observer id, pid, object and notification; the refcon is
            // not compared.
            if (std::ranges::any_of(kernel_.registrationsLocked(), same)) {
                return ax::kAXErrorNotificationAlreadyRegistered;
            }
            kernel_.registerLocked({observer, observer->observerID(), element->pid(),
                                    element->objectID(), std::string(notification), refcon});
            return ax::kAXErrorSuccess;
        },
        [&] { kernel_.dropExpiredRegistrationsLocked(); });
}

ax::AXError AccessibilityBackend::removeNotification(const ax::AXObserverRef& observer,
                                                     const ax::AXUIElementRef& element,
                                                     std::string_view notification,
                                                     Duration timeout) {
    // Still gated like any element call, so removing from a hung process answers
    // kAXErrorCannotComplete. The notification name is not checked for support, only whether it is
    // registered.
    return answerCall<Access::read>(
        element, "AXObserverRemoveNotification", notification, timeout, true, [&](const Target&) {
            return kernel_.unregisterLocked(observer->observerID(), element->pid(),
                                            element->objectID(), notification)
                       ? ax::kAXErrorSuccess
                       : ax::kAXErrorNotificationNotRegistered;
        });
}

}  // namespace sim
