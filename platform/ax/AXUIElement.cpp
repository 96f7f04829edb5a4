/*
 * Implements elements as values made of a process id and an object id, along with the calls made
 * on them. Each call first checks its arguments. It then looks up the installed backend, answering
 * kAXErrorAPIDisabled when there is none, and forwards with the timeout for that element. Results
 * are written to the caller's out-parameter only on success. Only the messaging timeout is handled
 * here without a backend.
 */
#include "platform/ax/AXUIElement.h"

#include <cmath>
#include <functional>

#include "platform/ax/Backend.h"
#include "platform/ax/SystemWideTimeout.h"

namespace platform::ax {

cf::CFTypeID AXUIElement::staticTypeID() {
    static const cf::CFTypeID id = cf::registerTypeID("AXUIElement");
    return id;
}

cf::CFTypeID AXUIElementGetTypeID() { return AXUIElement::staticTypeID(); }

// Every element is created here, so two elements for the same object are separate allocations that
// still compare equal through isEqual.
AXUIElementRef AXUIElement::make(pid_t pid, std::uint64_t objectID) {
    return std::make_shared<const AXUIElement>(Token{}, pid, objectID);
}

bool AXUIElement::isEqual(const cf::Object& other) const {
    // Expects `other` to be an AXUIElement. Only the pid and object id are compared, so two
    // elements whose stored timeouts differ still compare equal.
    const auto& o = static_cast<const AXUIElement&>(other);
    return pid_ == o.pid_ && objectID_ == o.objectID_;
}

cf::CFHashCode AXUIElement::hash() const {
    // Hashes the same two fields that isEqual compares, so equal elements hash alike.
    return cf::hashCombine(std::hash<std::uint64_t>{}(objectID_), std::hash<std::int64_t>{}(pid_));
}

std::string AXUIElement::description() const {
    // The system-wide element is checked before the application case; it is made with pid 0.
    if (isSystemWide()) return "<AXUIElement system-wide>";
    if (isApplication()) return "<AXUIElement application pid=" + std::to_string(pid_) + ">";
    return "<AXUIElement pid=" + std::to_string(pid_) + " id=" + std::to_string(objectID_) + ">";
}

AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
    return AXUIElement::make(pid, AXUIElement::kApplicationObjectID);
}

AXUIElementRef AXUIElementCreateSystemWide() {
    return AXUIElement::make(0, AXUIElement::kSystemWideObjectID);
}

AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, std::string_view attribute,
                                      cf::TypeRef* value) {
    // Cleared before any check, so any failure leaves *value null.
    if (value) *value = nullptr;
    if (!element || !value || attribute.empty()) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    // Filled in a local and moved out only on success, so whatever the backend leaves there on
    // failure never reaches the caller.
    cf::TypeRef result;
    const AXError error =
        backend->copyAttributeValue(element, attribute, messagingTimeoutFor(*element), result);
    if (error == kAXErrorSuccess) *value = std::move(result);
    return error;
}

AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, std::string_view attribute,
                                     const cf::TypeRef& value) {
    // A null value is refused here, so an attribute cannot be cleared through this call.
    if (!element || !value || attribute.empty()) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    return backend->setAttributeValue(element, attribute, value, messagingTimeoutFor(*element));
}

AXError AXUIElementPerformAction(const AXUIElementRef& element, std::string_view action) {
    if (!element || action.empty()) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    return backend->performAction(element, action, messagingTimeoutFor(*element));
}

AXError AXUIElementGetPid(const AXUIElementRef& element, pid_t* pid) {
    if (!element || !pid) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    // On failure *pid is left untouched, unlike the copy calls, which clear their out-parameter up
    // front.
    pid_t result = 0;
    const AXError error = backend->getPid(element, messagingTimeoutFor(*element), result);
    if (error == kAXErrorSuccess) *pid = result;
    return error;
}

AXError _AXUIElementGetWindow(const AXUIElementRef& element, cg::CGWindowID* window) {
    if (!element || !window) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    cg::CGWindowID result = 0;
    const AXError error = backend->getWindow(element, messagingTimeoutFor(*element), result);
    if (error == kAXErrorSuccess) *window = result;
    return error;
}

AXError AXUIElementCopyElementAtPosition(const AXUIElementRef& application, float x, float y,
                                         AXUIElementRef* element) {
    if (element) *element = nullptr;
    // NaN or infinite coordinates are refused before the backend sees them.
    if (!application || !element || !std::isfinite(x) || !std::isfinite(y)) {
        return kAXErrorIllegalArgument;
    }
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    AXUIElementRef result;
    const AXError error =
        backend->elementAtPosition(application, x, y, messagingTimeoutFor(*application), result);
    if (error == kAXErrorSuccess && result) *element = std::move(result);
    // Success with a null element is turned into kAXErrorNoValue, so a caller sees success only
    // with an element in hand; every other error passes through unchanged.
    return error == kAXErrorSuccess && !*element ? kAXErrorNoValue : error;
}

AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float timeoutInSeconds) {
    // A timeout of zero is accepted; negative, NaN and infinite values are refused.
    if (!element || !std::isfinite(timeoutInSeconds) || timeoutInSeconds < 0) {
        return kAXErrorIllegalArgument;
    }
    // The time-out is kept on this side of the service, so it needs no backend.
    if (element->isSystemWide()) {
        // For the system-wide element the value is stored through setSystemWideTimeout rather than
        // on this element object.
        setSystemWideTimeout(timeoutInSeconds);
    } else {
        // Stored on the element itself, which requires timeout_ to be a mutable atomic since the
        // element is const here. Relaxed order suffices because only the lone value matters.
        element->timeout_.store(timeoutInSeconds, std::memory_order_relaxed);
    }
    return kAXErrorSuccess;
}

}  // namespace platform::ax
