// The accessibility interface's element and the calls on it: copy, set and act on another
// application's user-interface objects, read an element's window number and process id, create
// the application and system-wide elements, and bound every call with a messaging time-out.
// The calls forward to the accessibility backend installed for the process (Backend.h); with
// none installed they answer kAXErrorAPIDisabled, as when the service is unavailable.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/ax/AXError.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGWindow.h"

namespace platform::ax {

class AXUIElement;
using AXUIElementRef = std::shared_ptr<const AXUIElement>;

// A handle for one user-interface object of one process. Handles are cheap, reference counted
// and handed out fresh by every call; two handles are CFEqual, and hash alike, exactly when
// they name the same object (same process, same object id), however they were obtained.
class AXUIElement final : public cf::Object {
  public:
    // The object ids of a process's application element and of the system-wide element (which
    // belongs to no process: pid 0). Every other id names an object inside the process.
    static constexpr std::uint64_t kApplicationObjectID =
        std::numeric_limits<std::uint64_t>::max() - 1;
    static constexpr std::uint64_t kSystemWideObjectID = std::numeric_limits<std::uint64_t>::max();

    static cf::CFTypeID staticTypeID();
    cf::CFTypeID typeID() const override { return staticTypeID(); }

    // A new handle; accessibility backends make the elements they hand out with it.
    static AXUIElementRef make(pid_t pid, std::uint64_t objectID);

    pid_t pid() const { return pid_; }
    std::uint64_t objectID() const { return objectID_; }
    bool isSystemWide() const { return objectID_ == kSystemWideObjectID; }
    bool isApplication() const { return objectID_ == kApplicationObjectID; }

    // The messaging time-out set on this handle in seconds; 0 when none is set. It belongs to the
    // handle, not to the object: another handle for the same window has its own.
    float messagingTimeout() const { return timeout_.load(std::memory_order_relaxed); }

    bool isEqual(const cf::Object& other) const override;
    cf::CFHashCode hash() const override;
    std::string description() const override;

    struct Token {};
    AXUIElement(Token, pid_t pid, std::uint64_t objectID) : pid_(pid), objectID_(objectID) {}

  private:
    friend AXError AXUIElementSetMessagingTimeout(const AXUIElementRef&, float);
    pid_t pid_;
    std::uint64_t objectID_;
    mutable std::atomic<float> timeout_{0.0f};
};

cf::CFTypeID AXUIElementGetTypeID();

// The application element of a process. Made locally, without asking the service: it always
// succeeds, and reads on it answer whatever the process (or its absence) answers.
AXUIElementRef AXUIElementCreateApplication(pid_t pid);
// The element that stands for the whole machine; its messaging time-out bounds every call of
// the process that has no time-out of its own.
AXUIElementRef AXUIElementCreateSystemWide();

// Copies the value of an attribute into `*value` (null on every failure). Success may come with
// a value of any platform type; kAXErrorNoValue is an attribute that exists without a value.
// A null element or out-pointer, or an empty name, is kAXErrorIllegalArgument.
AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, std::string_view attribute,
                                      cf::TypeRef* value);
AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, std::string_view attribute,
                                     const cf::TypeRef& value);
AXError AXUIElementPerformAction(const AXUIElementRef& element, std::string_view action);
AXError AXUIElementGetPid(const AXUIElementRef& element, pid_t* pid);
// The window-server number of a window element (undocumented call). `*window` is written only
// on success.
AXError _AXUIElementGetWindow(const AXUIElementRef& element, cg::CGWindowID* window);

// The deepest element at the point (x, y), in global coordinates with the origin at the top
// left of the primary screen: on the system-wide element, of any process; on an application
// element, of that process only. `*element` is null on every failure; kAXErrorNoValue when
// nothing is there.
AXError AXUIElementCopyElementAtPosition(const AXUIElementRef& application, float x, float y,
                                         AXUIElementRef* element);

// Sets the messaging time-out of `element` in seconds: how long a call on it waits for an
// application that does not answer before it gives up with kAXErrorCannotComplete. On the
// system-wide element it sets the process-wide time-out. 0 removes a time-out; a negative,
// NaN or infinite value is kAXErrorIllegalArgument. Without any time-out a call waits 6 s.
AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float timeoutInSeconds);

}  // namespace platform::ax
