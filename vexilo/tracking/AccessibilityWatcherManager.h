// The watcher manager keeps one accessibility watcher per process id and merges their events
// into one stream of (pid, event) pairs, sent on the watchers' work queue
// ("com.vexilo.axObserverWork"). Every operation may be called from any thread. Lock order:
// the manager's lock, then a watcher's own; no lock is held while events are sent.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/runtime/Subject.h"
#include "platform/runtime/Subscription.h"
#include "vexilo/tracking/AccessibilityEvent.h"
#include "vexilo/tracking/AccessibilityWatcher.h"

namespace vexilo {

class AccessibilityWatcherManager final
    : public std::enable_shared_from_this<AccessibilityWatcherManager> {
  public:
    using Event = std::pair<pid_t, AccessibilityEvent>;

    // An empty manager. Its forwarders hold it weakly.
    [[nodiscard]] static std::shared_ptr<AccessibilityWatcherManager> create();
    AccessibilityWatcherManager(const AccessibilityWatcherManager&) = delete;
    AccessibilityWatcherManager& operator=(const AccessibilityWatcherManager&) = delete;

    // The merged stream; it never ends.
    platform::runtime::Publisher<Event> events() const { return eventSubject_.publisher(); }

    // True when `pid` is watched afterwards (already, or newly); false when no watcher could
    // be created for it, and then nothing is stored.
    bool watch(pid_t pid);
    // Stops watching `pid`; nothing happens for a pid that is not watched.
    void unwatch(pid_t pid);
    // Stops and forgets every watcher.
    void stopAll();
    // Gives every watched process a new observer and drops the processes for which that fails
    // (their watcher is stopped and their forwarding ends). The other watchers, their streams
    // and subscriptions stay the same objects.
    void reRegisterAll();
    bool isWatching(pid_t pid) const;

  private:
    struct Token {};

  public:
    explicit AccessibilityWatcherManager(Token) {}

  private:
    void forgetLocked(pid_t pid);

    platform::runtime::Subject<Event> eventSubject_;
    mutable std::mutex lock_;
    std::map<pid_t, std::shared_ptr<AccessibilityWatcher>> watchers_;  // guarded by lock_
    std::map<pid_t, platform::runtime::Subscription> subscriptions_;   // guarded by lock_
};

}  // namespace vexilo
