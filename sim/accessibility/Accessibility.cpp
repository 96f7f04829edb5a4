/*
 * Holds the accessibility area's faults and generic elements, and installs the accessibility and
 * remote-token backends that read them. The verbs take the kernel's lock and call the Locked
 * methods. Elements are keyed by pid and object id; the kernel hands out the object ids, and each
 * element gets a rising order number. Overrides are keyed by pid, object id and attribute name.
 * forgetLocked drops them when an object or a process ends, so later objects do not inherit them.
 */
#include "sim/accessibility/Accessibility.h"

#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXRemoteToken.h"
#include "platform/ax/AXValue.h"
#include "platform/ax/Backend.h"
#include "platform/cf/CF.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/accessibility/AccessibilityBackend.h"
#include "sim/accessibility/RemoteTokens.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// Keeps the frame and the AXPosition and AXSize attributes in step. A null frame removes both
// attributes, so reading them then answers "unsupported" rather than a stale value.
void applyFrame(ElementState& element, std::optional<CGRect> frame) {
    element.frame = frame;
    if (frame) {
        element.attributes[std::string(ax::kAXPositionAttribute)] =
            std::make_shared<const ax::AXValue>(ax::AXValue::Token{}, frame->origin);
        element.attributes[std::string(ax::kAXSizeAttribute)] =
            std::make_shared<const ax::AXValue>(ax::AXValue::Token{}, frame->size);
    } else {
        element.attributes.erase(std::string(ax::kAXPositionAttribute));
        element.attributes.erase(std::string(ax::kAXSizeAttribute));
    }
}

}  // namespace

void Accessibility::installInto(Installation& installation) {
    installation.put(std::make_shared<AccessibilityBackend>(kernel_, *this, permissions_,
                                                            unresponsive_, capture_),
                     ax::installBackend, ax::installedBackend);
    installation.put(std::make_shared<RemoteTokens>(kernel_), ax::installRemoteTokenBackend,
                     ax::installedRemoteTokenBackend);
}

void Accessibility::setAXValueCreationFails(platform::ax::AXValueType kind, bool fails) {
    auto lock = kernel_.lock();
    if (fails) {
        failingValueKinds_.insert(kind);
    } else {
        failingValueKinds_.erase(kind);
    }
}

// A null element is ignored. The override is keyed by the element's pid, object id and attribute
// name, so setting it again replaces the earlier value or error.
void Accessibility::overrideAttribute(const ax::AXUIElementRef& element, std::string_view name,
                                      platform::cf::TypeRef value) {
    if (!element) return;
    auto lock = kernel_.lock();
    overrides_[{element->pid(), element->objectID(), std::string(name)}] = std::move(value);
}

void Accessibility::failAttribute(const ax::AXUIElementRef& element, std::string_view name,
                                  ax::AXError error) {
    if (!element) return;
    auto lock = kernel_.lock();
    overrides_[{element->pid(), element->objectID(), std::string(name)}] = error;
}

// The "set " prefix gives the write fault its own key, so the read override for the same name
// stays as it was.
void Accessibility::failAttributeWrite(const ax::AXUIElementRef& element, std::string_view name,
                                       ax::AXError error) {
    failAttribute(element, "set " + std::string(name), error);
}

void Accessibility::clearOverride(const ax::AXUIElementRef& element, std::string_view name) {
    if (!element) return;
    auto lock = kernel_.lock();
    overrides_.erase({element->pid(), element->objectID(), std::string(name)});
}

void Accessibility::failObserverCreation(pid_t pid, bool fails) {
    auto lock = kernel_.lock();
    if (fails) {
        failingObservers_.insert(pid);
    } else {
        failingObservers_.erase(pid);
    }
}

// With no object id, every override of the pid is dropped. With one, only that object's overrides
// go.
void Accessibility::forgetLocked(pid_t pid, std::optional<std::uint64_t> objectID) {
    std::erase_if(overrides_, [&](const auto& entry) {
        return std::get<0>(entry.first) == pid &&
               (!objectID || std::get<1>(entry.first) == *objectID);
    });
}

// Elements.

ax::AXError Accessibility::readElementLocked(pid_t pid, std::uint64_t objectID,
                                             std::string_view attribute, cf::TypeRef& value) const {
    // An element not in the map is invalid. A missing parent attribute falls back to the process's
    // application element. Any other missing attribute is unsupported. An attribute stored with a
    // null value exists but answers "no value".
    auto it = elements_.elements.find({pid, objectID});
    if (it == elements_.elements.end()) return ax::kAXErrorInvalidUIElement;
    auto found = it->second.attributes.find(attribute);
    if (found == it->second.attributes.end()) {
        if (attribute == ax::kAXParentAttribute) {
            value = ax::AXUIElement::make(pid, ax::AXUIElement::kApplicationObjectID);
            return ax::kAXErrorSuccess;
        }
        return ax::kAXErrorAttributeUnsupported;
    }
    if (!found->second) return ax::kAXErrorNoValue;
    value = found->second;
    return ax::kAXErrorSuccess;
}

// Object id 0, or an id the map does not hold, makes a new element. The kernel supplies its id,
// and it takes the next order number, so it lies above earlier elements.
std::uint64_t Accessibility::putElementLocked(pid_t pid, std::uint64_t objectID,
                                              const ElementDescription& description) {
    if (!kernel_.processLocked(pid)) return 0;
    if (objectID == 0 || !elements_.elements.contains({pid, objectID})) {
        objectID = kernel_.addElementObjectLocked(pid);
        ElementState fresh;
        fresh.pid = pid;
        fresh.objectID = objectID;
        fresh.order = elements_.nextOrder++;
        elements_.elements.emplace(std::pair{pid, objectID}, std::move(fresh));
    }
    ElementState& element = elements_.elements.at({pid, objectID});
    // Every attribute is replaced: role first, then the frame's position and size, then the
    // description's list. Because the list comes last, an "AXSize" entry in it wins over the size
    // taken from the frame, while the element's stored frame stays the one given.
    element.attributes.clear();
    element.attributes[std::string(ax::kAXRoleAttribute)] = cf::makeString(description.role);
    applyFrame(element, description.frame);
    for (const auto& [name, value] : description.attributes) element.attributes[name] = value;
    return objectID;
}

void Accessibility::removeElementLocked(pid_t pid, std::uint64_t objectID) {
    elements_.elements.erase({pid, objectID});
    kernel_.removeElementObjectLocked(pid, objectID);
}

// Verbs.

ax::AXUIElementRef Accessibility::addElement(pid_t pid, const ElementDescription& request) {
    // Object id 0 asks for a new element. A 0 answer means the process does not run, and that
    // becomes a null element.
    auto lock = kernel_.lock();
    const std::uint64_t id = putElementLocked(pid, 0, request);
    return id == 0 ? nullptr : ax::AXUIElement::make(pid, id);
}

// Only the attribute map changes. Setting AXPosition or AXSize here leaves the element's stored
// frame as it was. An unknown element is ignored.
void Accessibility::setElementAttribute(const ax::AXUIElementRef& element, std::string_view name,
                                        cf::TypeRef value) {
    if (!element) return;
    auto lock = kernel_.lock();
    auto it = elements_.elements.find({element->pid(), element->objectID()});
    if (it != elements_.elements.end()) it->second.attributes[std::string(name)] = std::move(value);
}

void Accessibility::removeElement(const ax::AXUIElementRef& element) {
    if (!element) return;
    auto lock = kernel_.lock();
    removeElementLocked(element->pid(), element->objectID());
}

}  // namespace sim
