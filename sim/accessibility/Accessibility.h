// The accessibility area of the simulated machine: the faults of the accessibility interface
// (one attribute of one element answering another value or an error, values the system cannot
// make, observers that cannot be made) and the generic elements a process shows besides its
// windows: an element of any process with the attributes a test or a simulated component gives
// it (a role, a frame that gives "AXPosition" and "AXSize", anything else). The Stage Manager
// strip's tiles and the Dock's items are such elements. The backends that answer the interface
// (AccessibilityBackend.h, RemoteTokens.h) read this area under the kernel's lock; the processes,
// windows, buttons and observer registrations are the kernel's.
//
// Not simulated: faults of a whole process's interface other than hanging and latency (those
// are the kernel's), elements inside elements (every element's parent is its application),
// element frames clipped by their parents, and an element's children or parent other than what
// its attributes say.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ax/AXError.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGGeometry.h"

namespace sim {

// What to make. `frame` (global, top-left) gives "AXPosition" and "AXSize" and is where the hit
// test finds the element; `attributes` add to or replace those and "AXRole" (a null value is an
// attribute that exists without a value).
struct ElementDescription {
    std::string role = "AXGroup";
    std::optional<platform::cg::CGRect> frame{};
    std::vector<std::pair<std::string, platform::cf::TypeRef>> attributes{};
};

struct ElementState {
    pid_t pid = 0;
    std::uint64_t objectID = 0;
    std::optional<platform::cg::CGRect> frame;
    std::map<std::string, platform::cf::TypeRef, std::less<>> attributes;
    std::uint64_t order = 0;  // later elements lie above earlier ones
};

struct ElementsState {
    std::map<std::pair<pid_t, std::uint64_t>, ElementState> elements;
    std::uint64_t nextOrder = 1;
};

class Kernel;
class Installation;
class Capture;
class Permissions;
class Unresponsive;

class Accessibility {
  public:
    using OverrideKey = std::tuple<pid_t, std::uint64_t, std::string>;
    using Override = std::variant<platform::cf::TypeRef, platform::ax::AXError>;

    // The backends read the grant, the unresponsive switch and the capture counters.
    Accessibility(Kernel& kernel, const Permissions& permissions, Unresponsive& unresponsive,
                  Capture& capture)
        : kernel_(kernel),
          permissions_(permissions),
          unresponsive_(unresponsive),
          capture_(capture) {}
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

    // Generic elements: null when the process does not run.
    platform::ax::AXUIElementRef addElement(pid_t pid, const ElementDescription& request);
    void setElementAttribute(const platform::ax::AXUIElementRef& element, std::string_view name,
                             platform::cf::TypeRef value);  // null: exists without a value
    void removeElement(const platform::ax::AXUIElementRef& element);

    // Puts the accessibility and remote-token backends in.
    void installInto(Installation& installation);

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
    const Permissions& permissions_;
    Unresponsive& unresponsive_;
    Capture& capture_;
    // Guarded by the kernel's lock.
    std::map<OverrideKey, Override> overrides_;
    std::set<platform::ax::AXValueType> failingValueKinds_;
    std::set<pid_t> failingObservers_;
    ElementsState elements_;
};

}  // namespace sim
