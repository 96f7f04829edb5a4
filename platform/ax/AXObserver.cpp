/*
 * Builds observers and forwards their registrations to the installed accessibility backend.
 * Creation asks the backend to accept the process before any observer exists. Add and remove pass
 * along the timeout taken from the element. Delivery runs the other way: the backend calls post,
 * which queues a callout on the observer's run-loop source. That callout later calls
 * invokeCallback, which runs the stored callback with the observer itself.
 */
#include "platform/ax/AXObserver.h"

#include <atomic>

#include "platform/ax/Backend.h"

namespace platform::ax {

namespace {

// Starts at 1 and only counts up, so no observer gets id 0. Relaxed ordering is enough because
// only uniqueness matters, not ordering against other memory.
std::uint64_t nextObserverID() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

cf::CFTypeID AXObserver::staticTypeID() {
    // Registered once, by the first call, through a function-local static; every later call
    // returns the same id.
    static const cf::CFTypeID id = cf::registerTypeID("AXObserver");
    return id;
}

cf::CFTypeID AXObserverGetTypeID() { return AXObserver::staticTypeID(); }

AXObserver::AXObserver(Token, pid_t pid, AXObserverCallback callback)
    : pid_(pid),
      id_(nextObserverID()),
      callback_(std::move(callback)),
      source_(cf::makeRunLoopSource()) {}

void AXObserver::invokeCallback(const AXUIElementRef& element, const std::string& notification,
                                void* refcon) const {
    // shared_from_this requires the observer to be owned by a shared_ptr, as AXObserverCreate
    // makes it; otherwise it throws std::bad_weak_ptr.
    callback_(shared_from_this(), element, notification, refcon);
}

bool AXObserver::post(const AXUIElementRef& element, std::string notification, void* refcon) const {
    // The lambda copies the element and refcon and moves the name in, so the queued callout owns
    // everything it needs after post returns.
    return source_->deliver([self = shared_from_this(), element,
                             notification = std::move(notification),
                             refcon] { self->invokeCallback(element, notification, refcon); });
}

std::string AXObserver::description() const {
    return "<AXObserver #" + std::to_string(id_) + " pid=" + std::to_string(pid_) + ">";
}

AXError AXObserverCreate(pid_t application, AXObserverCallback callback,
                         AXObserverRef* outObserver) {
    // Cleared before any check, so every failure path below leaves the out-parameter null rather
    // than holding a stale observer.
    if (outObserver) *outObserver = nullptr;
    if (!outObserver || !callback) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    // The backend's refusal is passed through unchanged, and in that case no observer is made.
    if (AXError error = backend->createObserver(application); error != kAXErrorSuccess) {
        return error;
    }
    *outObserver =
        std::make_shared<const AXObserver>(AXObserver::Token{}, application, std::move(callback));
    return kAXErrorSuccess;
}

AXError AXObserverAddNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                  std::string_view notification, void* refcon) {
    // Arguments are checked before the backend lookup, so a bad argument reports
    // kAXErrorIllegalArgument even when no backend is installed.
    if (!observer || !element || notification.empty()) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    // The timeout passed on is the one messagingTimeoutFor derives from this element, not a fixed
    // value.
    return backend->addNotification(observer, element, notification, refcon,
                                    messagingTimeoutFor(*element));
}

AXError AXObserverRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                     std::string_view notification) {
    if (!observer || !element || notification.empty()) return kAXErrorIllegalArgument;
    auto backend = installedBackend();
    if (!backend) return kAXErrorAPIDisabled;
    return backend->removeNotification(observer, element, notification,
                                       messagingTimeoutFor(*element));
}

cf::RunLoopSourceRef AXObserverGetRunLoopSource(const AXObserverRef& observer) {
    return observer ? observer->runLoopSource() : nullptr;
}

}  // namespace platform::ax
