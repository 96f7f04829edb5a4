// The main thread's run loop: the sources, timers and before-waiting observers that platform
// services and the system attach to it, and the mode it runs in. A source is added for modes
// (the default mode, the event-tracking mode, or the common modes = both); its callouts run on
// the main thread only while the loop runs in one of them, so while the loop runs in the
// event-tracking mode (a drag, an open menu) default-mode callouts and timers wait until it
// returns, in the order they arrived. Before-waiting observers run, in the order of their
// `order`, each time the main queue runs out of work in a mode they were added for.
//
// Every call may be made from any thread. Once a source or timer is removed (or a timer or
// observer invalidated) no new callout of it starts; one the main thread has already begun
// runs to its end. With no runtime installed nothing is delivered.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cf/Date.h"
#include "platform/cf/Object.h"
#include "platform/cf/RunLoopSource.h"

namespace platform::cf {

using CFRunLoopMode = std::string_view;
inline constexpr CFRunLoopMode kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";
inline constexpr CFRunLoopMode NSEventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";
// Not a mode the loop runs in: adding for it adds for the default and event-tracking modes.
inline constexpr CFRunLoopMode kCFRunLoopCommonModes = "kCFRunLoopCommonModes";

using CFOptionFlags = std::uint64_t;
enum CFRunLoopActivity : CFOptionFlags {
    kCFRunLoopEntry = 1U << 0,
    kCFRunLoopBeforeTimers = 1U << 1,
    kCFRunLoopBeforeSources = 1U << 2,
    kCFRunLoopBeforeWaiting = 1U << 5,
    kCFRunLoopAfterWaiting = 1U << 6,
    kCFRunLoopExit = 1U << 7,
    kCFRunLoopAllActivities = 0x0FFFFFFFU,
};

class RunLoop;
class RunLoopObserver;
class RunLoopTimer;
using CFRunLoopRef = std::shared_ptr<const RunLoop>;
using CFRunLoopObserverRef = std::shared_ptr<const RunLoopObserver>;
using CFRunLoopTimerRef = std::shared_ptr<const RunLoopTimer>;

class RunLoop final : public Object {
  public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }
    std::string description() const override { return "<CFRunLoop main>"; }

    // The machine's side: the mode the main thread's loop now runs in (the event-tracking mode
    // while the user drags or a menu is open). Tests switch it; the simulated machine never
    // does. A mode other than the default and event-tracking modes is ignored. Callouts and
    // timers that waited for the new mode run soon after, in arrival order.
    void switchMode(CFRunLoopMode mode) const;

    struct Token {};
    explicit RunLoop(Token) {}
};

// Called on the main thread with the observer and the activity (kCFRunLoopBeforeWaiting).
using CFRunLoopObserverBlock = std::function<void(const CFRunLoopObserverRef&, CFRunLoopActivity)>;

class RunLoopObserver final : public Object {
  public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }
    std::string description() const override { return "<CFRunLoopObserver>"; }

    CFOptionFlags activities() const { return activities_; }
    bool repeats() const { return repeats_; }
    CFIndex order() const { return order_; }
    bool isValid() const { return valid_.load(); }

    struct Token {};
    RunLoopObserver(Token, CFOptionFlags activities, bool repeats, CFIndex order,
                    CFRunLoopObserverBlock block);

  private:
    friend struct RunLoopAccess;
    const CFOptionFlags activities_;
    const bool repeats_;
    const CFIndex order_;
    const CFRunLoopObserverBlock block_;
    mutable std::atomic<bool> valid_{true};
    mutable std::atomic<unsigned> modes_{0};  // the modes it is added for
};

// Called on the main thread with the timer.
using CFRunLoopTimerBlock = std::function<void(const CFRunLoopTimerRef&)>;

class RunLoopTimer final : public Object, public std::enable_shared_from_this<RunLoopTimer> {
  public:
    static CFTypeID staticTypeID();
    CFTypeID typeID() const override { return staticTypeID(); }
    std::string description() const override { return "<CFRunLoopTimer>"; }

    CFTimeInterval interval() const { return interval_; }
    bool isValid() const { return valid_.load(); }

    struct Token {};
    RunLoopTimer(Token, CFAbsoluteTime fireDate, CFTimeInterval interval,
                 CFRunLoopTimerBlock block);
    ~RunLoopTimer() override;

    struct Schedule;

  private:
    friend struct RunLoopAccess;
    const CFAbsoluteTime fireDate_;
    const CFTimeInterval interval_;
    const CFRunLoopTimerBlock block_;
    mutable std::atomic<bool> valid_{true};
    const std::unique_ptr<Schedule> schedule_;
};

CFTypeID CFRunLoopGetTypeID();
CFTypeID CFRunLoopObserverGetTypeID();
CFTypeID CFRunLoopTimerGetTypeID();

// The main thread's run loop (one per process, never destroyed).
CFRunLoopRef CFRunLoopGetMain();
// The mode the loop runs in now (the default mode until switched).
std::string CFRunLoopCopyCurrentMode(const CFRunLoopRef& loop);

// Adds `source` for `mode` (adding it again for a mode does nothing); removing it for its last
// mode drops its callouts that have not started. Null arguments and unknown modes do nothing.
void CFRunLoopAddSource(const CFRunLoopRef& loop, const CFRunLoopSourceRef& source,
                        CFRunLoopMode mode);
void CFRunLoopRemoveSource(const CFRunLoopRef& loop, const CFRunLoopSourceRef& source,
                           CFRunLoopMode mode);
bool CFRunLoopContainsSource(const CFRunLoopRef& loop, const CFRunLoopSourceRef& source,
                             CFRunLoopMode mode);

// An observer of `activities` (only kCFRunLoopBeforeWaiting is reported by this loop). A
// repeating observer runs every time; another runs once and is then invalidated. Observers
// run in increasing `order`, equal orders in the order they were added.
CFRunLoopObserverRef CFRunLoopObserverCreateWithHandler(CFOptionFlags activities, bool repeats,
                                                        CFIndex order,
                                                        CFRunLoopObserverBlock block);
void CFRunLoopAddObserver(const CFRunLoopRef& loop, const CFRunLoopObserverRef& observer,
                          CFRunLoopMode mode);
void CFRunLoopRemoveObserver(const CFRunLoopRef& loop, const CFRunLoopObserverRef& observer,
                             CFRunLoopMode mode);
bool CFRunLoopContainsObserver(const CFRunLoopRef& loop, const CFRunLoopObserverRef& observer,
                               CFRunLoopMode mode);
void CFRunLoopObserverInvalidate(const CFRunLoopObserverRef& observer);

// A timer that first fires at `fireDate` (wall-clock absolute time; a date in the past fires at
// once) and then, when `interval` is positive, every `interval` seconds on the continuous clock.
// It fires once added to the loop, and only while the loop runs in a mode it was added for;
// fires missed meanwhile collapse into one, run when the loop returns to such a mode.
CFRunLoopTimerRef CFRunLoopTimerCreateWithHandler(CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                  CFRunLoopTimerBlock block);
void CFRunLoopAddTimer(const CFRunLoopRef& loop, const CFRunLoopTimerRef& timer,
                       CFRunLoopMode mode);
bool CFRunLoopContainsTimer(const CFRunLoopRef& loop, const CFRunLoopTimerRef& timer,
                            CFRunLoopMode mode);
// Stops the timer for good and removes it from the loop; a callout already begun ends.
void CFRunLoopTimerInvalidate(const CFRunLoopTimerRef& timer);
bool CFRunLoopTimerIsValid(const CFRunLoopTimerRef& timer);

// Now on the wall clock, in seconds since 1 January 2001 UTC.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

}  // namespace platform::cf
