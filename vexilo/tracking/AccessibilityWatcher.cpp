/*
 * Turns one process's accessibility notifications into coalesced events. The observer's callback
 * runs on the main run loop and only posts the notification's table index and element to the
 * shared serial work queue. There, Coalescer::schedule replaces the key's pending delayed item in
 * a map used only on that queue; when the item fires, it drops its entry and sends the event if
 * the watcher is still alive. stop removes the observer under the watcher's mutex, then posts a
 * task that cancels the pid's pending items.
 */
#include "vexilo/tracking/AccessibilityWatcher.h"

#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/cf/RunLoop.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/Runtime.h"

namespace vexilo {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace rt = platform::runtime;

// Passed to the accessibility API as the refcon; the weak handle lets a late callout find the
// watcher destroyed, and the pid is copied so keys can be built without the watcher.
struct AccessibilityWatcher::Context {
    std::weak_ptr<AccessibilityWatcher> watcher;
    pid_t pid;
};

namespace {

constexpr auto kCoalescingDelay = std::chrono::milliseconds(100);

// The pending item of each key; read and written only on the work queue.
std::unordered_map<std::string, rt::WorkItem>& pendingItems() {
    static constinit const rt::ContextSlot<std::unordered_map<std::string, rt::WorkItem>> slot{
        [] { return std::make_shared<std::unordered_map<std::string, rt::WorkItem>>(); }};
    return slot.get();
}

// The kind of each notification, indexed like kWatchedNotifications rather than in the enum's
// order: entry 4 is applicationHidden because table entry 4 is the hidden notification. The
// assertion below checks only the length, so both lists must be reordered together.
constexpr AccessibilityEvent::Kind kKinds[] = {
    AccessibilityEvent::Kind::windowCreated,     AccessibilityEvent::Kind::windowDestroyed,
    AccessibilityEvent::Kind::windowMinimized,   AccessibilityEvent::Kind::windowRestored,
    AccessibilityEvent::Kind::applicationHidden, AccessibilityEvent::Kind::applicationRevealed,
    AccessibilityEvent::Kind::windowFocused,     AccessibilityEvent::Kind::windowResized,
    AccessibilityEvent::Kind::windowMoved,       AccessibilityEvent::Kind::titleChanged,
    AccessibilityEvent::Kind::mainWindowChanged,
};
static_assert(std::size(kKinds) == kWatchedNotifications.size());

// Linear search over the eleven names; the resulting index selects both the name and the kind on
// the work queue.
std::optional<std::size_t> indexOf(std::string_view name) {
    for (std::size_t i = 0; i < kWatchedNotifications.size(); ++i) {
        if (kWatchedNotifications[i] == name) return i;
    }
    return std::nullopt;
}

// The others (created, destroyed, focus, main window, hidden, shown) share one key per process, so
// two windows created within 0.1 s give one windowCreated event carrying the later element.
bool keyHoldsElement(std::string_view name) {
    return name == ax::kAXWindowMiniaturizedNotification ||
           name == ax::kAXWindowDeminiaturizedNotification ||
           name == ax::kAXWindowMovedNotification || name == ax::kAXWindowResizedNotification ||
           name == ax::kAXTitleChangedNotification;
}

}  // namespace

// The scheduling step, on the work queue: the key's waiting item is cancelled and a new one
// waits 0.1 s, so a burst leaves as one event 0.1 s after its last notification.
class Coalescer {
  public:
    // Runs only on the serial work queue, so the lookup, cancel and replacement cannot interleave
    // with another schedule or with a firing item.
    static void schedule(const std::weak_ptr<AccessibilityWatcher>& weak, pid_t pid,
                         std::size_t index, const ax::AXUIElementRef& element) {
        if (weak.expired()) return;
        const std::string_view name = kWatchedNotifications[index];
        std::string key = AccessibilityWatcher::coalescingKey(pid, name, element);
        auto& items = pendingItems();
        auto found = items.find(key);
        // Cancelling restarts the delay: two moves 60 ms apart give one event 0.1 s after the
        // second.
        if (found != items.end()) found->second.cancel();
        const AccessibilityEvent::Kind kind = kKinds[index];
        const bool carriesElement = kind != AccessibilityEvent::Kind::applicationHidden &&
                                    kind != AccessibilityEvent::Kind::applicationRevealed;
        // Hidden and revealed events drop the element even when the notification named one.
        AccessibilityEvent event(kind, carriesElement ? element : nullptr);
        rt::WorkItem item = AccessibilityWatcher::observerWorkQueue().asyncAfter(
            kCoalescingDelay, [key, weak, event = std::move(event)] {
                // The fired item removes its own entry, so keys of finished bursts do not
                // accumulate.
                pendingItems().erase(key);
                if (auto watcher = weak.lock()) watcher->eventSubject_.send(event);
            });
        // `found` is still valid: nothing was inserted since the lookup, and the new item cannot
        // run before this call returns.
        if (found != items.end()) {
            found->second = std::move(item);
        } else {
            items.emplace(std::move(key), std::move(item));
        }
    }
};

namespace {

// The observer's callback, on the main thread: it only hands the notification to the work
// queue. A name outside the table could never find a pending item of its own key, so it is
// dropped here.
void onNotification(const ax::AXObserverRef&, const ax::AXUIElementRef& element,
                    const std::string& name, void* refcon) {
    if (!refcon) return;
    const auto* context = static_cast<const AccessibilityWatcher::Context*>(refcon);
    const std::optional<std::size_t> index = indexOf(name);
    if (!index) return;
    AccessibilityWatcher::observerWorkQueue().async(
        [watcher = context->watcher, pid = context->pid, index = *index, element] {
            Coalescer::schedule(watcher, pid, index, element);
        });
}

}  // namespace

AccessibilityEvent::AccessibilityEvent(Kind kind, platform::ax::AXUIElementRef element)
    : kind_(kind), element_(std::move(element)) {}

std::string_view toString(AccessibilityEvent::Kind kind) {
    switch (kind) {
        case AccessibilityEvent::Kind::windowCreated:
            return "windowCreated";
        case AccessibilityEvent::Kind::windowDestroyed:
            return "windowDestroyed";
        case AccessibilityEvent::Kind::windowMinimized:
            return "windowMinimized";
        case AccessibilityEvent::Kind::windowRestored:
            return "windowRestored";
        case AccessibilityEvent::Kind::windowFocused:
            return "windowFocused";
        case AccessibilityEvent::Kind::windowResized:
            return "windowResized";
        case AccessibilityEvent::Kind::windowMoved:
            return "windowMoved";
        case AccessibilityEvent::Kind::titleChanged:
            return "titleChanged";
        case AccessibilityEvent::Kind::mainWindowChanged:
            return "mainWindowChanged";
        case AccessibilityEvent::Kind::applicationHidden:
            return "applicationHidden";
        case AccessibilityEvent::Kind::applicationRevealed:
            return "applicationRevealed";
    }
    return "unknown";
}

rt::SerialQueue& AccessibilityWatcher::observerWorkQueue() {
    static constinit const rt::ContextSlot<rt::SerialQueue> slot{[] {
        return std::make_shared<rt::SerialQueue>("com.vexilo.axObserverWork",
                                                 rt::QoS::userInitiated);
    }};
    return slot.get();
}

std::string AccessibilityWatcher::coalescingKey(pid_t pid, std::string_view name,
                                                const ax::AXUIElementRef& element) {
    // For pid 412 and a move of element (412, 77) the key is "412-AXWindowMoved-412.77"; a null
    // element or another name gives only the pid, a hyphen and the name.
    std::string key = std::to_string(pid);
    key += '-';
    key += name;
    if (element && keyHoldsElement(name)) {
        key += '-';
        key += std::to_string(element->pid());
        key += '.';
        key += std::to_string(element->objectID());
    }
    return key;
}

AccessibilityWatcher::AccessibilityWatcher(Token, pid_t pid)
    : targetPID_(pid), appElement_(ax::AXUIElementCreateApplication(pid)) {}

std::shared_ptr<AccessibilityWatcher> AccessibilityWatcher::create(pid_t pid) {
    // The private Token restricts construction to this function, so every watcher is owned by a
    // shared_ptr, which the weak context needs.
    auto watcher = std::make_shared<AccessibilityWatcher>(Token{}, pid);
    // The context must exist before start, because installLocked copies context_ into the callback
    // and passes its address as the refcon.
    watcher->context_ = std::make_shared<const Context>(Context{watcher, pid});
    // On failure the last owner is released here; the destructor's stop finds no observer and
    // discards nothing.
    if (!watcher->start()) return nullptr;
    return watcher;
}

AccessibilityWatcher::~AccessibilityWatcher() { stop(); }

bool AccessibilityWatcher::start() {
    std::lock_guard lock(mutex_);
    return installLocked();
}

void AccessibilityWatcher::stop() {
    bool stopped = false;
    {
        std::lock_guard lock(mutex_);
        stopped = uninstallLocked();
    }
    // Outside the lock: the work queue is never posted to while a watcher's lock is held.
    if (stopped) discardPending();
}

bool AccessibilityWatcher::restart() {
    // Not atomic: another thread may start the watcher between the two calls, and start then
    // answers true for that observer.
    stop();
    return start();
}

bool AccessibilityWatcher::installLocked() {
    if (observer_) return true;
    // The callback owns the context, so the context outlives every callout of the observer.
    auto callback = [context = context_](const ax::AXObserverRef& observer,
                                         const ax::AXUIElementRef& element, const std::string& name,
                                         void* refcon) {
        onNotification(observer, element, name, refcon);
    };
    ax::AXObserverRef observer;
    if (ax::AXObserverCreate(targetPID_, std::move(callback), &observer) != ax::kAXErrorSuccess ||
        !observer) {
        return false;
    }
    observer_ = observer;
    // The callback's own copy of context_ keeps this raw pointer valid while callouts can run.
    void* refcon = const_cast<Context*>(context_.get());
    // A failed registration of one name is ignored, so the watcher may run with fewer than eleven
    // notifications.
    for (std::string_view name : kWatchedNotifications) {
        (void)ax::AXObserverAddNotification(observer, appElement_, name, refcon);
    }
    cf::CFRunLoopAddSource(cf::CFRunLoopGetMain(), ax::AXObserverGetRunLoopSource(observer),
                           cf::kCFRunLoopDefaultMode);
    return true;
}

bool AccessibilityWatcher::uninstallLocked() {
    if (!observer_) return false;
    for (std::string_view name : kWatchedNotifications) {
        (void)ax::AXObserverRemoveNotification(observer_, appElement_, name);
    }
    cf::CFRunLoopRemoveSource(cf::CFRunLoopGetMain(), ax::AXObserverGetRunLoopSource(observer_),
                              cf::kCFRunLoopDefaultMode);
    observer_.reset();
    return true;
}

void AccessibilityWatcher::discardPending() const {
    if (!rt::installedRuntime()) return;  // no queue runs: nothing is pending in this runtime
    // The hyphen ends the pid, so pid 41's prefix "41-" does not match pid 412's keys. Only items
    // already in the map when this task runs are cancelled; notifications queued after it, such as
    // those following a restart, are kept.
    observerWorkQueue().async([prefix = std::to_string(targetPID_) + "-"] {
        auto& items = pendingItems();
        for (auto it = items.begin(); it != items.end();) {
            if (it->first.starts_with(prefix)) {
                it->second.cancel();
                it = items.erase(it);
            } else {
                ++it;
            }
        }
    });
}

}  // namespace vexilo
