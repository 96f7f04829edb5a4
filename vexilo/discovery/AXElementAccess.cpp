/*
 * Wraps the platform accessibility calls into typed reads, writes and actions. Every attribute
 * read starts in copyAttribute, which turns cannot-complete into operationFailed and any other
 * failure or null value into absent; the typed readers then pass through readConverted or
 * typedAttribute, where a value of the wrong type also becomes absent, and each named reader only
 * binds one attribute constant. Geometry reads decode a point or size value into a pair, which
 * position and size repack. Writes and actions report cannot-complete alone, while notification
 * registration fails on every code outside a short accepted list. runAXCanary chains several reads
 * into a probe of the Finder.
 */
#include "vexilo/discovery/AXElementAccess.h"

#include <cmath>
#include <limits>

#include "platform/appkit/NSWorkspace.h"
#include "platform/cf/Boolean.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"
#include "platform/cf/Array.h"

namespace vexilo {

namespace cf = platform::cf;
namespace pax = platform::ax;
using pax::AXError;

namespace {

bool isCannotComplete(AXError error) { return error == pax::kAXErrorCannotComplete; }

// Writes, actions and the pid/window-number reads report cannot-complete only.
AXResult reportCannotComplete(AXError error) {
    // Any other code, failure codes included, returns an empty success.
    if (isCannotComplete(error)) return std::unexpected(AccessibilityError::operationFailed);
    return {};
}

// Three outcomes in order: an error is passed on, an absent raw value stays absent, and otherwise
// `convert` decides; it returns an optional, so a raw value it cannot convert ends as absent
// rather than as an error.
template <class T, class Convert>
AXRead<T> readConverted(const AXUIElementRef& element, std::string_view attribute, Convert convert) {
    auto raw = copyAttribute(element, attribute);
    if (!raw) return std::unexpected(raw.error());
    if (!*raw) return std::nullopt;
    return convert(**raw);
}

}  // namespace

// The cannot-complete check comes before the success check, so a time-out is never folded into
// absent; any other error code, or a success that left `value` null, reads as absent.
AXRead<cf::TypeRef> copyAttribute(const AXUIElementRef& element, std::string_view attribute) {
    cf::TypeRef value;
    const AXError error = pax::AXUIElementCopyAttributeValue(element, attribute, &value);
    if (isCannotComplete(error)) return std::unexpected(AccessibilityError::operationFailed);
    if (error != pax::kAXErrorSuccess || !value) return std::nullopt;
    return value;
}

// A value that is not a CF string, for example a number stored under a title attribute, reads as
// absent.
AXRead<std::string> stringAttribute(const AXUIElementRef& element, std::string_view attribute) {
    return readConverted<std::string>(element, attribute, [](const cf::TypeRef& value) -> std::optional<std::string> {
        if (auto text = cf::cast<cf::String>(value)) return text->value();
        return std::nullopt;
    });
}

// A CF Boolean gives its value directly; any other value goes to cf::bridgeToBool, whose optional
// result is returned as is, so its absent case becomes an absent read.
AXRead<bool> boolAttribute(const AXUIElementRef& element, std::string_view attribute) {
    return readConverted<bool>(element, attribute, [](const cf::TypeRef& value) -> std::optional<bool> {
        if (auto boolean = cf::cast<cf::Boolean>(value)) return boolean->value();
        return cf::bridgeToBool(value);
    });
}

// Absent when the value is not an accessibility element; there is no conversion beyond the type
// check.
AXRead<AXUIElementRef> elementAttribute(const AXUIElementRef& element, std::string_view attribute) {
    return typedAttribute<pax::AXUIElement>(element, attribute);
}

AXRead<AXValueRef> axValueAttribute(const AXUIElementRef& element, std::string_view attribute) {
    return typedAttribute<pax::AXValue>(element, attribute);
}

AXRead<std::vector<AXUIElementRef>> elementArrayAttribute(const AXUIElementRef& element,
                                                          std::string_view attribute) {
    return readConverted<std::vector<AXUIElementRef>>(element, attribute, [](const cf::TypeRef& value) {
        return cf::arrayOf<pax::AXUIElement>(value);
    });
}

// Reads the raw value first, so errors and absence follow the shared rule; decoding then needs the
// stored type to match `kind`, for example a point value read with the size kind fails
// AXValueGetValue and comes back absent.
AXRead<std::pair<double, double>> geometryAttribute(const AXUIElementRef& element, std::string_view attribute,
                                                    pax::AXValueType kind) {
    auto raw = axValueAttribute(element, attribute);
    if (!raw) return std::unexpected(raw.error());
    if (!*raw) return std::nullopt;
    const AXValueRef& value = **raw;
    switch (kind) {
        case pax::kAXValueCGPointType: {
            platform::cg::CGPoint point{};
            if (!pax::AXValueGetValue(value, kind, &point)) return std::nullopt;
            return std::pair{point.x, point.y};
        }
        case pax::kAXValueCGSizeType: {
            platform::cg::CGSize size{};
            if (!pax::AXValueGetValue(value, kind, &size)) return std::nullopt;
            return std::pair{size.width, size.height};
        }
        // Any kind other than point or size is absent even when a value was read.
        default:
            return std::nullopt;
    }
}

// Each named reader binds one attribute constant to a generic reader and inherits its failure and
// type rules unchanged.
AXRead<std::string> title(const AXUIElementRef& e) { return stringAttribute(e, pax::kAXTitleAttribute); }
AXRead<std::string> role(const AXUIElementRef& e) { return stringAttribute(e, pax::kAXRoleAttribute); }
AXRead<std::string> subrole(const AXUIElementRef& e) { return stringAttribute(e, pax::kAXSubroleAttribute); }
AXRead<bool> isMinimized(const AXUIElementRef& e) { return boolAttribute(e, pax::kAXMinimizedAttribute); }
AXRead<bool> isFullScreen(const AXUIElementRef& e) { return boolAttribute(e, pax::kAXFullScreenAttribute); }
AXRead<bool> isMain(const AXUIElementRef& e) { return boolAttribute(e, pax::kAXMainAttribute); }
AXRead<AXUIElementRef> parent(const AXUIElementRef& e) { return elementAttribute(e, pax::kAXParentAttribute); }
AXRead<std::vector<AXUIElementRef>> children(const AXUIElementRef& e) {
    return elementArrayAttribute(e, pax::kAXChildrenAttribute);
}
AXRead<std::vector<AXUIElementRef>> windows(const AXUIElementRef& e) {
    return elementArrayAttribute(e, pax::kAXWindowsAttribute);
}
AXRead<AXUIElementRef> focusedWindow(const AXUIElementRef& e) {
    return elementAttribute(e, pax::kAXFocusedWindowAttribute);
}
AXRead<AXUIElementRef> closeButton(const AXUIElementRef& e) {
    return elementAttribute(e, pax::kAXCloseButtonAttribute);
}
AXRead<AXUIElementRef> minimizeButton(const AXUIElementRef& e) {
    return elementAttribute(e, pax::kAXMinimizeButtonAttribute);
}
AXRead<AXUIElementRef> zoomButton(const AXUIElementRef& e) {
    return elementAttribute(e, pax::kAXZoomButtonAttribute);
}

// Error and absence pass through untouched; only a decoded pair is repacked, first as x and second
// as y.
AXRead<platform::cg::CGPoint> position(const AXUIElementRef& e) {
    auto pair = geometryAttribute(e, pax::kAXPositionAttribute, pax::kAXValueCGPointType);
    if (!pair) return std::unexpected(pair.error());
    if (!*pair) return std::nullopt;
    return platform::cg::CGPoint{(*pair)->first, (*pair)->second};
}

AXRead<platform::cg::CGSize> size(const AXUIElementRef& e) {
    auto pair = geometryAttribute(e, pax::kAXSizeAttribute, pax::kAXValueCGSizeType);
    if (!pair) return std::unexpected(pair.error());
    if (!*pair) return std::nullopt;
    return platform::cg::CGSize{(*pair)->first, (*pair)->second};
}

// Calls the platform's private window lookup instead of an attribute read; cannot-complete is the
// only error, any other failure is absent, and a returned 0 stays a value.
AXRead<platform::cg::CGWindowID> windowID(const AXUIElementRef& element) {
    platform::cg::CGWindowID id = 0;
    const AXError error = pax::_AXUIElementGetWindow(element, &id);
    if (isCannotComplete(error)) return std::unexpected(AccessibilityError::operationFailed);
    if (error != pax::kAXErrorSuccess) return std::nullopt;
    return id;
}

// Same three-way mapping as windowID, here for the owning process of the element.
AXRead<pid_t> pid(const AXUIElementRef& element) {
    pid_t value = 0;
    const AXError error = pax::AXUIElementGetPid(element, &value);
    if (isCannotComplete(error)) return std::unexpected(AccessibilityError::operationFailed);
    if (error != pax::kAXErrorSuccess) return std::nullopt;
    return value;
}

// Every overload below boxes its value into a CF object and ends here, so all writes share this
// one error mapping.
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, const cf::TypeRef& value) {
    return reportCannotComplete(pax::AXUIElementSetAttributeValue(element, attribute, value));
}
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, bool value) {
    return setAttribute(element, attribute, cf::TypeRef(cf::makeBoolean(value)));
}
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, double value) {
    return setAttribute(element, attribute, cf::TypeRef(cf::makeNumber(value)));
}
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, std::string_view value) {
    return setAttribute(element, attribute, cf::TypeRef(cf::makeString(value)));
}
// Needed because a string literal would otherwise pick the bool overload: the pointer-to-bool
// conversion is standard and beats the user-defined conversion to string_view.
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, const char* value) {
    return setAttribute(element, attribute, std::string_view(value));
}

AXResult performAction(const AXUIElementRef& element, std::string_view action) {
    return reportCannotComplete(pax::AXUIElementPerformAction(element, action));
}

AXResult addNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                         std::string_view notification) {
    const AXError error = pax::AXObserverAddNotification(observer, element, notification, nullptr);
    // The listed codes count as success, and every other code, cannot-complete among them, becomes
    // operationFailed.
    switch (error) {
        case pax::kAXErrorSuccess:
        case pax::kAXErrorNotificationAlreadyRegistered:
        case pax::kAXErrorNotImplemented:
        case pax::kAXErrorNotificationUnsupported:
            return {};
        default:
            return std::unexpected(AccessibilityError::operationFailed);
    }
}

AXUIElementRef application(pid_t pid) { return pax::AXUIElementCreateApplication(pid); }
AXUIElementRef systemWide() { return pax::AXUIElementCreateSystemWide(); }

bool setMessagingTimeout(const AXUIElementRef& element, double seconds) {
    // A double beyond the float range has no float value: pass it on as an infinity, which the
    // platform refuses like any other unusable time-out.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // Starts as NaN and keeps it when `seconds` is NaN; in-range values are narrowed, so 1e40
    // becomes +infinity, -1e40 becomes -infinity and 2.5 becomes 2.5f.
    float timeout = std::numeric_limits<float>::quiet_NaN();
    if (seconds > kFloatMax) {
        timeout = std::numeric_limits<float>::infinity();
    } else if (seconds < -kFloatMax) {
        timeout = -std::numeric_limits<float>::infinity();
    } else if (!std::isnan(seconds)) {
        timeout = static_cast<float>(seconds);
    }
    // True only for the success code; any rejection is reported as false without its reason.
    return pax::AXUIElementSetMessagingTimeout(element, timeout) == pax::kAXErrorSuccess;
}

bool runAXCanary() {
    namespace appkit = platform::appkit;
    // Takes the first running application with the Finder's bundle identifier; with none the probe
    // fails at once.
    appkit::NSRunningApplicationRef finder;
    for (const auto& app : appkit::NSWorkspace::shared().runningApplications()) {
        if (app->bundleIdentifier() == "com.apple.finder") {
            finder = app;
            break;
        }
    }
    if (!finder) return false;

    const AXUIElementRef app = application(finder->processIdentifier());
    // The probe's own, shorter time-out: it must not wait the process-wide time-out per read.
    (void)setMessagingTimeout(app, 1.0);

    const auto appRole = role(app);
    // The role read must succeed, be present and equal the application role exactly; a time-out,
    // an absent role or another role all fail the probe.
    if (!appRole || !*appRole || **appRole != pax::kAXApplicationRole) return false;

    const auto list = windows(app);
    // A failed read, an absent list or an empty one fails the probe, so the Finder must expose at
    // least one window.
    if (!list || !*list || (*list)->empty()) return false;
    // One window with the window role is enough; the loop ends false only when no entry reads as a
    // window.
    for (const auto& window : **list) {
        const auto windowRole = role(window);  // cannot-complete only skips this window
        if (windowRole && *windowRole && **windowRole == pax::kAXWindowRole) return true;
    }
    return false;
}

}  // namespace vexilo
