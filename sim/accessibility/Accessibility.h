// The accessibility area of the simulated machine: the faults of the accessibility interface
// (one attribute of one element answering another value or an error, values the system cannot
// make, observers that cannot be made) and the generic elements a process shows besides its
// windows (SimElements.h). The backends that answer the interface (SimAccessibility.h,
// SimRemoteTokens.h) read this area under the kernel's lock; the processes, windows, buttons and
// observer registrations are the kernel's.
//
// Not simulated: faults of a whole process's interface other than hanging and latency (those
// are the kernel's), and elements inside elements (every element's parent is its application).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "platform/ax/AXError.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGGeometry.h"
#include "sim/SimElements.h"

namespace sim {

class Kernel;

class Accessibility {
  public:
    using OverrideKey = std::tuple<pid_t, std::uint64_t, std::string>;
    using Override = std::variant<platform::cf::TypeRef, platform::ax::AXError>;

    explicit Accessibility(Kernel& kernel) : kernel_(kernel) {}
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // One attribute of one element answers this value (of any type; null is a success without a
    // value) or this error instead of its own. An error also answers sets of the attribute, and
    // the name of an action, "_AXUIElementGetWindow" or "AXUIElementGetPid" fails that call (a
    // number given for the last two is the window number or pid answered).
    void overrideAttribute(const platform::ax::AXUIElementRef& element, std::string_view name,
                           platform::cf::TypeRef value);
    void failAttribute(const platform::ax::AXUIElementRef& element, std::string_view name,
                       platform::ax::AXError error);
    // Only sets of the attribute answer this error; reads answer as before. Cleared with
    // clearOverride(element, "set " + name).
    void failAttributeWrite(const platform::ax::AXUIElementRef& element, std::string_view name,
                            platform::ax::AXError error);
    void clearOverride(const platform::ax::AXUIElementRef& element, std::string_view name);
    // AXValueCreate answers null for values of `kind` while this is set.
    void setAXValueCreationFails(platform::ax::AXValueType kind, bool fails);
    // AXObserverCreate for `pid` answers kAXErrorFailure while set.
    void failObserverCreation(pid_t pid, bool fails);

    // Generic elements (SimElements.h): null when the process does not run.
    platform::ax::AXUIElementRef addElement(pid_t pid, const ElementDescription& request);
    void setElementAttribute(const platform::ax::AXUIElementRef& element, std::string_view name,
                             platform::cf::TypeRef value);  // null: exists without a value
    void removeElement(const platform::ax::AXUIElementRef& element);

    // For the backends and the other areas; the kernel's lock is held.
    std::map<OverrideKey, Override>& overridesLocked() { return overrides_; }
    bool valueCreationFailsLocked(platform::ax::AXValueType kind) const {
        return failingValueKinds_.contains(kind);
    }
    bool observerCreationFailsLocked(pid_t pid) const { return failingObservers_.contains(pid); }
    const ElementsState& elementsLocked() const { return elements_; }
    // Answers an attribute of the element (pid, objectID) of the running process `pid`.
    platform::ax::AXError readElementLocked(pid_t pid, std::uint64_t objectID,
                                            std::string_view attribute,
                                            platform::cf::TypeRef& value) const;
    // Makes an element of the running process `pid`, or replaces the attributes of the one
    // named by `objectID` (0: a new one); answers its object id (0 when the process is gone).
    std::uint64_t putElementLocked(pid_t pid, std::uint64_t objectID,
                                   const ElementDescription& description);
    void removeElementLocked(pid_t pid, std::uint64_t objectID);
    // Drops the overrides of an object that ended (of the whole process when none).
    void forgetLocked(pid_t pid, std::optional<std::uint64_t> objectID);

  private:
    Kernel& kernel_;
    // Guarded by the kernel's lock.
    std::map<OverrideKey, Override> overrides_;
    std::set<platform::ax::AXValueType> failingValueKinds_;
    std::set<pid_t> failingObservers_;
    ElementsState elements_;
};

}  // namespace sim
