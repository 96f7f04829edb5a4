// The accessibility service behind the entry points of AXUIElement.h and AXObserver.h. A host
// (a test fixture, the demo) installs one for the process; the simulated machine provides it.
// The entry points check their arguments and work out the messaging time-out in force, so a
// backend only answers for the user-interface objects.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "platform/ax/AXError.h"
#include "platform/ax/AXObserver.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/Object.h"
#include "platform/cg/CGWindow.h"

namespace platform::ax {

using Duration = std::chrono::nanoseconds;

// How long a call waits for an application when neither the element nor the system-wide
// element has a time-out.
inline constexpr Duration kAXDefaultMessagingTimeout = std::chrono::seconds(6);

class Backend {
  public:
    virtual ~Backend() = default;

    // Each call on an element receives `timeout`, the messaging time-out in force for it: an
    // application that does not answer costs that much time and answers kAXErrorCannotComplete.
    // Elements and out-parameters are never null here.
    virtual AXError copyAttributeValue(const AXUIElementRef& element, std::string_view attribute,
                                       Duration timeout, cf::TypeRef& value) = 0;
    virtual AXError setAttributeValue(const AXUIElementRef& element, std::string_view attribute,
                                      const cf::TypeRef& value, Duration timeout) = 0;
    virtual AXError performAction(const AXUIElementRef& element, std::string_view action,
                                  Duration timeout) = 0;
    virtual AXError getPid(const AXUIElementRef& element, Duration timeout, pid_t& pid) = 0;
    virtual AXError getWindow(const AXUIElementRef& element, Duration timeout,
                              cg::CGWindowID& window) = 0;

    // The deepest element at (x, y) among the elements of `application` (every process's for
    // the system-wide element); `element` stays null when nothing is there. None by default.
    virtual AXError elementAtPosition(const AXUIElementRef& application, float x, float y,
                                      Duration timeout, AXUIElementRef& element) {
        (void)application, (void)x, (void)y, (void)timeout, (void)element;
        return kAXErrorNoValue;
    }

    // Whether an observer may be made for `pid`.
    virtual AXError createObserver(pid_t pid) = 0;
    // The backend keeps the registration (holding the observer weakly) so that it can deliver.
    virtual AXError addNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                    std::string_view notification, void* refcon,
                                    Duration timeout) = 0;
    virtual AXError removeNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                       std::string_view notification, Duration timeout) = 0;

    // Whether AXValueCreate makes a value of kind `type` now. Values are made locally, so they
    // are made unless a backend refuses (a machine short of memory); none refuses by default.
    virtual bool createsValue(AXValueType type) {
        (void)type;
        return true;
    }
};

// Installs the process's accessibility backend; nullptr uninstalls it. Installing (or
// uninstalling) also clears the system-wide messaging time-out, so each host starts afresh.
void installBackend(std::shared_ptr<Backend> backend);
// The installed backend, or null. Callers hold the returned reference for the call's length,
// so an uninstall during a call is safe.
std::shared_ptr<Backend> installedBackend();

// The messaging time-out in force for `element`: its own, else the system-wide one, else the
// default 6 s.
Duration messagingTimeoutFor(const AXUIElement& element);

}  // namespace platform::ax
