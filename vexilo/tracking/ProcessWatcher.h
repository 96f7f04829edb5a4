// The process watcher: which regular applications run, which one is in front, and when the
// active Space changes, as one stream of ProcessEvent values. It combines six workspace
// notifications with a throttled reconcile, run when the main run loop is about to wait, that
// compares the running regular applications with the process ids it knows, so that a launch or
// a termination whose notification never arrived is still reported.
//
// Everything runs on the main thread: make it, start and stop it there; its notifications are
// delivered on the main operation queue and its reconcile runs in a before-waiting observer of
// the main run loop. Events are sent synchronously on the main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/cf/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Subject.h"
#include "vexilo/tracking/ProcessEvent.h"

namespace vexilo {

class ProcessWatcher final : public std::enable_shared_from_this<ProcessWatcher> {
  public:
    using Application = platform::appkit::NSRunningApplicationRef;

    // A watcher that observes from now on (it runs start()); main thread. Its observers hold it
    // weakly, so it stops doing anything once the last reference is dropped.
    [[nodiscard]] static std::shared_ptr<ProcessWatcher> make();
    ~ProcessWatcher();
    ProcessWatcher(const ProcessWatcher&) = delete;
    ProcessWatcher& operator=(const ProcessWatcher&) = delete;

    // Every event, delivered on the main thread as it is sent.
    platform::runtime::Publisher<ProcessEvent> events() const { return events_; }
    // The workspace's frontmost application when the watcher was made (whatever its policy),
    // afterwards the last regular application activated; never cleared.
    const Application& frontmostApplication() const { return frontmostApplication_; }

    // The running applications whose activation policy is regular, in the workspace's order.
    // Keeps no state; any thread.
    static std::vector<Application> regularApplications();

    // Begins observing: reads the known process ids afresh (sending nothing for them),
    // registers the six workspace observers and the before-waiting observer. Call it only on a
    // stopped watcher (startIfNeeded checks).
    void start();
    // Removes the workspace observers and the run-loop observer; what the watcher knows stays.
    void stop();
    void startIfNeeded();

  private:
    struct Token {};

  public:
    explicit ProcessWatcher(Token);

  private:
    enum class Notice { willLaunch, didLaunch, didTerminate, didActivate, didDeactivate, space };
    void handle(Notice notice, const platform::foundation::NSNotification& notification);
    void tick();
    void reconcile();
    void send(ProcessEvent event) const { eventSubject_.send(event); }

    // Confined to the main thread: no lock.
    platform::runtime::Subject<ProcessEvent> eventSubject_;
    platform::runtime::Publisher<ProcessEvent> events_ = eventSubject_.publisher();
    std::vector<platform::foundation::NSObjectProtocol> observations_;
    platform::cf::CFRunLoopObserverRef runLoopObserver_;
    // The throttle runs on the continuous clock, so a wall clock set back cannot stall it.
    platform::runtime::Instant lastReconcileTime_{};
    std::int64_t lastSeenCount_ = 0;
    std::set<pid_t> knownPIDs_;
    Application frontmostApplication_;
};

}  // namespace vexilo
