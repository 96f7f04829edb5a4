// Typed access to accessibility elements: every accessibility query of the library goes
// through these reads, writes and actions, which share one failure rule. Cannot-complete (the
// application did not answer within its messaging time-out) becomes
// `AccessibilityError::operationFailed`; every other failure, and a value of another type, is
// an absent value.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ax/AX.h"
#include "platform/cg/CGGeometry.h"
#include "vexilo/discovery/AccessibilityError.h"

namespace vexilo {

using platform::ax::AXObserverRef;
using platform::ax::AXUIElementRef;
using platform::ax::AXValueRef;

// Generic readers.
AXRead<std::string> stringAttribute(const AXUIElementRef& element, std::string_view attribute);
AXRead<bool> boolAttribute(const AXUIElementRef& element, std::string_view attribute);
AXRead<AXUIElementRef> elementAttribute(const AXUIElementRef& element, std::string_view attribute);
AXRead<AXValueRef> axValueAttribute(const AXUIElementRef& element, std::string_view attribute);
// The list in the order the interface gives; absent when any entry is not an element.
AXRead<std::vector<AXUIElementRef>> elementArrayAttribute(const AXUIElementRef& element,
                                                          std::string_view attribute);
// The raw value of an attribute, by the shared failure rule, before any conversion.
AXRead<platform::cf::TypeRef> copyAttribute(const AXUIElementRef& element, std::string_view attribute);

// The value as the platform type `T` (an object with a static `staticTypeID()`), or absent.
template <class T>
AXRead<std::shared_ptr<const T>> typedAttribute(const AXUIElementRef& element, std::string_view attribute) {
    auto raw = copyAttribute(element, attribute);
    if (!raw) return std::unexpected(raw.error());
    if (!*raw) return std::nullopt;
    auto typed = platform::cf::cast<T>(**raw);
    if (!typed) return std::nullopt;
    return typed;
}

// A geometry value decoded for `kind` (point or size) as its pair of numbers; absent when the
// raw value is absent or does not decode to that kind.
AXRead<std::pair<double, double>> geometryAttribute(const AXUIElementRef& element, std::string_view attribute,
                                                    platform::ax::AXValueType kind);

// The generic form: a C++ value type read through the matching reader above.
template <class T>
AXRead<T> attribute(const AXUIElementRef& element, std::string_view attribute) {
    if constexpr (std::is_same_v<T, std::string>) {
        return stringAttribute(element, attribute);
    } else if constexpr (std::is_same_v<T, bool>) {
        return boolAttribute(element, attribute);
    } else if constexpr (std::is_same_v<T, AXUIElementRef>) {
        return elementAttribute(element, attribute);
    } else if constexpr (std::is_same_v<T, std::vector<AXUIElementRef>>) {
        return elementArrayAttribute(element, attribute);
    } else if constexpr (std::is_same_v<T, AXValueRef>) {
        return axValueAttribute(element, attribute);
    } else {
        static_assert(std::is_same_v<T, platform::cf::TypeRef>, "no reader for this type");
        return copyAttribute(element, attribute);
    }
}

// Named readers.
AXRead<std::string> title(const AXUIElementRef& element);
AXRead<std::string> role(const AXUIElementRef& element);
AXRead<std::string> subrole(const AXUIElementRef& element);
AXRead<bool> isMinimized(const AXUIElementRef& element);
AXRead<bool> isFullScreen(const AXUIElementRef& element);
AXRead<bool> isMain(const AXUIElementRef& element);
AXRead<AXUIElementRef> parent(const AXUIElementRef& element);
AXRead<std::vector<AXUIElementRef>> children(const AXUIElementRef& element);
AXRead<std::vector<AXUIElementRef>> windows(const AXUIElementRef& element);
AXRead<AXUIElementRef> focusedWindow(const AXUIElementRef& element);
AXRead<AXUIElementRef> closeButton(const AXUIElementRef& element);
AXRead<AXUIElementRef> minimizeButton(const AXUIElementRef& element);
AXRead<AXUIElementRef> zoomButton(const AXUIElementRef& element);
AXRead<platform::cg::CGPoint> position(const AXUIElementRef& element);
AXRead<platform::cg::CGSize> size(const AXUIElementRef& element);

// The window-server number of a window element, 0 included (the strict form).
AXRead<platform::cg::CGWindowID> windowID(const AXUIElementRef& element);
AXRead<pid_t> pid(const AXUIElementRef& element);

// Writes and actions: only cannot-complete is reported; every other result is ignored.
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute,
                      const platform::cf::TypeRef& value);
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, bool value);
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, double value);
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, std::string_view value);
AXResult setAttribute(const AXUIElementRef& element, std::string_view attribute, const char* value);
AXResult performAction(const AXUIElementRef& element, std::string_view action);

// Registers an observer notification; already registered, not implemented and unsupported all
// count as success.
AXResult addNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                         std::string_view notification);

AXUIElementRef application(pid_t pid);
AXUIElementRef systemWide();
// True when the platform accepted the time-out.
bool setMessagingTimeout(const AXUIElementRef& element, double seconds);

// Whether the accessibility interface answers at all: the Finder's application element must
// read as an application with at least one window whose role reads "AXWindow".
bool runAXCanary();

}  // namespace vexilo
