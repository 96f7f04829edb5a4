// The accessibility interface's observers: an observer watches one process and calls its
// callback for the notifications registered on that process's elements, on the run loop its
// run-loop source is added to. Registrations live with the accessibility backend, which
// delivers the notifications.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ax/AXError.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/Object.h"
#include "platform/cf/RunLoopSource.h"

namespace platform::ax {

class AXObserver;
using AXObserverRef = std::shared_ptr<const AXObserver>;

// Called with the observer, the element the notification names, the notification's name and
// the context value given at registration.
using AXObserverCallback =
    std::function<void(const AXObserverRef& observer, const AXUIElementRef& element,
                       const std::string& notification, void* refcon)>;

class AXObserver final : public cf::Object, public std::enable_shared_from_this<AXObserver> {
public:
    static cf::CFTypeID staticTypeID();
    cf::CFTypeID typeID() const override { return staticTypeID(); }

    pid_t pid() const { return pid_; }
    // Unique for the life of the process; backends key registrations by it.
    std::uint64_t observerID() const { return id_; }
    const cf::RunLoopSourceRef& runLoopSource() const { return source_; }

    // Runs the callback for one notification; the delivery side calls it on the run loop.
    void invokeCallback(const AXUIElementRef& element, const std::string& notification,
                        void* refcon) const;
    // The delivery side: queues one callout through the observer's run-loop source, to run on
    // the main thread while the main run loop is in a mode the source is added for. The callout
    // holds the observer (and so its callback) until it ran. Answers false, dropping it, when
    // the source is in no run loop; a callout still waiting when the source is removed never
    // runs.
    bool post(const AXUIElementRef& element, std::string notification, void* refcon) const;

    std::string description() const override;

    struct Token {};
    AXObserver(Token, pid_t pid, AXObserverCallback callback);

private:
    pid_t pid_;
    std::uint64_t id_;
    AXObserverCallback callback_;
    cf::RunLoopSourceRef source_;
};

cf::CFTypeID AXObserverGetTypeID();

// A new observer for process `application`. A null `outObserver` or an empty callback is
// kAXErrorIllegalArgument; the backend may refuse the process.
AXError AXObserverCreate(pid_t application, AXObserverCallback callback,
                         AXObserverRef* outObserver);
// Registers `notification` on `element` (an element of the observer's process). Registering a
// pair twice is kAXErrorNotificationAlreadyRegistered.
AXError AXObserverAddNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                  std::string_view notification, void* refcon);
// Removing a pair that is not registered is kAXErrorNotificationNotRegistered.
AXError AXObserverRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                     std::string_view notification);
// The observer's run-loop source (null for a null observer).
cf::RunLoopSourceRef AXObserverGetRunLoopSource(const AXObserverRef& observer);

}  // namespace platform::ax
