// An accessibility watcher turns the accessibility notifications of one process into a stream
// of AccessibilityEvent values. It registers one observer on the process's application element
// for the eleven watched notifications, receives them on the main run loop (default mode), and
// coalesces bursts on one process-wide serial queue, "com.vexilo.axObserverWork": notifications
// of one key that follow each other within 0.1 s become one event, sent 0.1 s after the last of
// them with that one's element. The key is the pid, a hyphen and the name; for the minimise,
// restore, move, resize and title notifications it also holds the element's identity, so that
// three windows minimised at once give three events.
//
// start, stop and restart may be called from any thread; they are serialised per watcher, so
// a watcher never holds two observers. The observer's context is a weak handle to the watcher,
// kept alive by the observer itself: a callout that runs while the watcher is being stopped or
// destroyed on another thread finds the watcher gone and does nothing.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/ax/AXObserver.h"
#include "platform/ax/AXUIElement.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Subject.h"
#include "vexilo/tracking/AccessibilityEvent.h"

namespace vexilo {

class AccessibilityWatcher final : public std::enable_shared_from_this<AccessibilityWatcher> {
  public:
    // A started watcher of `pid`, or null when no observer can be created for it.
    [[nodiscard]] static std::shared_ptr<AccessibilityWatcher> create(pid_t pid);
    // Stops the watcher.
    ~AccessibilityWatcher();
    AccessibilityWatcher(const AccessibilityWatcher&) = delete;
    AccessibilityWatcher& operator=(const AccessibilityWatcher&) = delete;

    pid_t targetPID() const { return targetPID_; }
    // The coalesced events, sent on "com.vexilo.axObserverWork". The stream never ends; a
    // stopped and restarted watcher sends on the same stream.
    platform::runtime::Publisher<AccessibilityEvent> events() const { return events_; }

    // Creates and installs the observer; false only when it cannot be created (nothing changes
    // then). A started watcher stays as it is and answers true.
    bool start();
    // Removes the registrations and the run-loop source, then hands the discarding of this
    // process's pending notifications to the work queue without waiting. Does nothing (and
    // discards nothing) on a stopped watcher.
    void stop();
    // stop, then start; start's answer.
    bool restart();

    // The process-wide queue on which notifications are coalesced and events sent.
    static platform::runtime::SerialQueue& observerWorkQueue();

    // The coalescing key of a notification: "412-AXWindowMoved", and for the per-window names
    // the element's identity after another hyphen.
    static std::string coalescingKey(pid_t pid, std::string_view name,
                                     const platform::ax::AXUIElementRef& element);

    struct Context;

  private:
    struct Token {};

  public:
    AccessibilityWatcher(Token, pid_t pid);

  private:
    // Called with mutex_ held. installLocked leaves a started watcher as it is.
    bool installLocked();
    bool uninstallLocked();
    void discardPending() const;

    const pid_t targetPID_;
    const platform::ax::AXUIElementRef appElement_;
    platform::runtime::Subject<AccessibilityEvent> eventSubject_;
    const platform::runtime::Publisher<AccessibilityEvent> events_ = eventSubject_.publisher();
    // The observer's context; the observer's callback shares it, so it lives while any
    // callout of the observer can still run.
    std::shared_ptr<const Context> context_;

    mutable std::mutex mutex_;              // serialises start, stop and re-creation
    platform::ax::AXObserverRef observer_;  // guarded by mutex_

    friend class Coalescer;
};

}  // namespace vexilo
