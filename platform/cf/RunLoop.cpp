/*
 * Implements the main run loop on top of the runtime's main queue. The shared MainLoop keeps a bit
 * mask of modes for each source or timer address and queues callouts in arrival order. It posts at
 * most one drain job to the main queue, and that job runs only the callouts whose owner is in the
 * current mode. Each timer has its own Schedule: armTimer posts a deadline job, and timerDue
 * rearms a repeating timer and hands one callout to MainLoop::deliver. Before-waiting observers
 * are kept sorted by order and run from the main queue's idle hook, which is installed by the
 * first addObserver.
 */
#include "platform/cf/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/Executor.h"
#include "platform/runtime/MainQueueIdle.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/Runtime.h"

namespace platform::cf {

namespace rt = platform::runtime;

namespace {

constexpr unsigned kDefaultBit = 1U << 0;
constexpr unsigned kTrackingBit = 1U << 1;

// An unknown name gives 0, and every caller below treats 0 as doing nothing or as not contained.
// The common modes give both bits, 3.
unsigned modeBits(CFRunLoopMode mode) {
    if (mode == kCFRunLoopDefaultMode) return kDefaultBit;
    if (mode == NSEventTrackingRunLoopMode) return kTrackingBit;
    if (mode == kCFRunLoopCommonModes) return kDefaultBit | kTrackingBit;
    return 0;
}

rt::Duration secondsToDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return rt::Duration::zero();
    // A year bounds a delay: a later date fires never in practice and stays representable.
    const double bounded = std::min(seconds, 365.0 * 24 * 3600);
    return std::chrono::duration_cast<rt::Duration>(std::chrono::duration<double>(bounded));
}

}  // namespace

// The private parts that the loop reaches into.
struct RunLoopAccess {
    static std::atomic<unsigned>& modes(const RunLoopObserver& o) { return o.modes_; }
    static std::atomic<bool>& valid(const RunLoopObserver& o) { return o.valid_; }
    static void run(const CFRunLoopObserverRef& o) { o->block_(o, kCFRunLoopBeforeWaiting); }
    static std::atomic<bool>& valid(const RunLoopTimer& t) { return t.valid_; }
    static RunLoopTimer::Schedule& schedule(const RunLoopTimer& t) { return *t.schedule_; }
    static CFAbsoluteTime fireDate(const RunLoopTimer& t) { return t.fireDate_; }
    static void run(const CFRunLoopTimerRef& t) { t->block_(t); }
};

// Timer state shared by the adding thread, the deadline job and the queued callout. armed keeps a
// second add from scheduling again, and calloutWaiting folds fires together while one callout
// waits. deadline is the grid point of the current arm, and pending lets invalidation cancel the
// queued deadline job.
struct RunLoopTimer::Schedule {
    std::mutex mutex;
    bool armed = false;  // guarded by mutex, like the three below
    bool calloutWaiting = false;
    rt::Instant deadline;
    rt::WorkItem pending;
};

namespace {

// The state behind the main run loop: which sources and timers are added for which modes,
// the callouts that wait for their mode, and the before-waiting observers.
class MainLoop {
  public:
    static MainLoop& shared() {
        static constinit const rt::ContextSlot<MainLoop> slot{
            [] { return std::make_shared<MainLoop>(); }};
        return slot.get();
    }

    // Queues the callout behind all earlier ones when owner is still a member; otherwise the
    // callout is discarded and the result is false. A drain is posted only if none is posted yet
    // and owner is in the current mode. A callout for another mode waits until switchMode finds it
    // runnable.
    bool deliver(const void* owner, rt::Job callout) {
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            auto member = members_.find(owner);
            if (member == members_.end()) return false;  // dropped after the lock
            pending_.push_back({owner, std::move(callout)});
            post = !drainPosted_ && (member->second & mode_) != 0;
            if (post) drainPosted_ = true;
        }
        if (post) postDrain();
        return true;
    }

    void add(const void* owner, unsigned bits) {
        if (bits == 0) return;
        std::lock_guard lock(mutex_);
        members_[owner] |= bits;
    }

    // Only when the last mode bit is cleared is the owner forgotten and its unstarted callouts
    // dropped. dropped is declared before the lock guard, so those callouts are destroyed after
    // mutex_ is released and a destructor that calls back into the loop cannot hit the held mutex.
    void remove(const void* owner, unsigned bits) {
        std::vector<rt::Job> dropped;  // destroyed after the lock
        std::lock_guard lock(mutex_);
        auto member = members_.find(owner);
        if (member == members_.end()) return;
        member->second &= ~bits;
        if (member->second != 0) return;
        members_.erase(member);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->owner == owner) {
                dropped.push_back(std::move(it->callout));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // True only when owner holds every bit asked for. A source added for the default mode alone is
    // not contained in the common modes, because 1 & 3 != 3.
    bool contains(const void* owner, unsigned bits) const {
        std::lock_guard lock(mutex_);
        auto member = members_.find(owner);
        return bits != 0 && member != members_.end() && (member->second & bits) == bits;
    }

    // Only a single mode bit is accepted, so the common modes are ignored here. Switching posts a
    // drain when some waiting callout's owner belongs to the new mode.
    void switchMode(unsigned bits) {
        if (bits != kDefaultBit && bits != kTrackingBit) return;
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            mode_ = bits;
            post = !drainPosted_ && firstRunnableLocked() != pending_.end();
            if (post) drainPosted_ = true;
        }
        if (post) postDrain();
    }

    unsigned mode() const {
        std::lock_guard lock(mutex_);
        return mode_;
    }

    // An invalid observer is never listed. fetch_or returns the previous mask, so only the first
    // add inserts into observers_, and later adds just widen the mask. upper_bound places the
    // observer after all observers of equal order, which keeps equal orders in the order they were
    // added.
    void addObserver(const CFRunLoopObserverRef& observer, unsigned bits) {
        if (bits == 0 || !RunLoopAccess::valid(*observer).load()) return;
        installIdleHook();
        std::lock_guard lock(mutex_);
        const unsigned before = RunLoopAccess::modes(*observer).fetch_or(bits);
        if (before != 0) return;  // already listed
        auto at =
            std::ranges::upper_bound(observers_, observer->order(), {},
                                     [](const CFRunLoopObserverRef& o) { return o->order(); });
        observers_.insert(at, observer);
        observerCount_.store(observers_.size());
    }

    // The observer leaves observers_ only when this removal clears its last bit. released,
    // declared before the lock, drops the list's reference after mutex_ is released.
    void removeObserver(const CFRunLoopObserverRef& observer, unsigned bits) {
        CFRunLoopObserverRef released;  // after the lock
        std::lock_guard lock(mutex_);
        const unsigned before = RunLoopAccess::modes(*observer).fetch_and(~bits);
        if (before == 0 || (before & ~bits) != 0) return;
        auto at = std::ranges::find(observers_, observer);
        if (at == observers_.end()) return;
        released = std::move(*at);
        observers_.erase(at);
        observerCount_.store(observers_.size());
    }

    // On the main thread, each time the main queue runs out of work.
    void beforeWaiting() {
        // The atomic count lets the idle hook return without taking mutex_ when no observer is
        // listed.
        if (observerCount_.load(std::memory_order_acquire) == 0) return;
        unsigned current = 0;
        {
            std::lock_guard lock(mutex_);
            current = mode_;
            for (const auto& observer : observers_) {
                if ((RunLoopAccess::modes(*observer).load() & current) &&
                    (observer->activities() & kCFRunLoopBeforeWaiting)) {
                    scratch_.push_back(observer);
                }
            }
        }
        // The list is the main thread's own; an observer removed meanwhile is skipped.
        std::vector<CFRunLoopObserverRef> running = std::exchange(scratch_, {});
        for (const auto& observer : running) {
            if (!observer->isValid() || !(RunLoopAccess::modes(*observer).load() & current)) {
                continue;
            }
            // A one-shot observer is invalidated, and so taken off the list, before its block
            // runs, so it runs at most once.
            if (!observer->repeats()) CFRunLoopObserverInvalidate(observer);
            RunLoopAccess::run(observer);
        }
        running.clear();
        if (scratch_.empty()) scratch_ = std::move(running);  // keep the capacity
    }

  private:
    struct Pending {
        const void* owner;
        rt::Job callout;
    };

    // Resets the drain flag when the runtime drops the drain job unrun (at its end), so that
    // the next runtime of the process drains again.
    class DrainTicket {
      public:
        explicit DrainTicket(MainLoop& loop) : loop_(&loop) {}
        DrainTicket(DrainTicket&& other) noexcept : loop_(std::exchange(other.loop_, nullptr)) {}
        DrainTicket& operator=(DrainTicket&&) = delete;
        ~DrainTicket() {
            if (loop_) loop_->drainDropped();
        }
        // Nulls loop_ before draining, so the destructor after a completed run leaves drainPosted_
        // alone; drain clears it itself.
        void run() { std::exchange(loop_, nullptr)->drain(); }

      private:
        MainLoop* loop_;
    };

    // Requires mutex_. Skips callouts of owners outside the current mode without moving them. With
    // pending [A default, B tracking] in tracking mode, B runs first and A keeps its place.
    std::deque<Pending>::iterator firstRunnableLocked() {
        return std::ranges::find_if(pending_, [this](const Pending& p) {
            auto member = members_.find(p.owner);
            return member != members_.end() && (member->second & mode_) != 0;
        });
    }

    void postDrain() {
        // With no runtime, or one shutting down, nothing is posted, and clearing the flag lets a
        // later deliver or switchMode post again. Callers run this outside mutex_, which
        // drainDropped takes.
        if (!rt::installedRuntime() || rt::installedRuntime()->isShuttingDown()) {
            drainDropped();
            return;
        }
        rt::mainQueue().async([ticket = DrainTicket(*this)]() mutable { ticket.run(); });
    }

    void drainDropped() {
        std::lock_guard lock(mutex_);
        drainPosted_ = false;
    }

    // Takes one runnable callout at a time and runs it with mutex_ released, so a callout may
    // deliver, remove or switch modes, and the next pick sees the change. The flag is cleared
    // under the same lock as the empty check. A concurrent deliver therefore either finds the flag
    // set, and its callout is picked here, or finds it clear and posts a new drain.
    void drain() {
        for (;;) {
            rt::Job callout;
            {
                std::lock_guard lock(mutex_);
                auto next = firstRunnableLocked();
                if (next == pending_.end()) {
                    drainPosted_ = false;
                    return;
                }
                callout = std::move(next->callout);
                pending_.erase(next);
            }
            callout();
        }
    }

    void installIdleHook() {
        std::call_once(idleHookOnce_, [] {
            rt::setMainQueueIdleHook([] { MainLoop::shared().beforeWaiting(); });
        });
    }

    std::once_flag idleHookOnce_;
    mutable std::mutex mutex_;
    unsigned mode_ = kDefaultBit;  // guarded by mutex_, like the four below
    std::unordered_map<const void*, unsigned> members_;
    std::deque<Pending> pending_;
    bool drainPosted_ = false;
    std::vector<CFRunLoopObserverRef> observers_;  // by order, then by when added
    std::atomic<std::size_t> observerCount_{0};
    std::vector<CFRunLoopObserverRef> scratch_;  // the main thread's, outside beforeWaiting
};

void armTimer(const CFRunLoopTimerRef& timer, rt::Instant deadline);

// On the main thread, at the timer's deadline: arms the next fire of a repeating timer on its
// grid, and queues one callout unless one still waits for its mode.
void timerDue(const std::weak_ptr<const RunLoopTimer>& weak) {
    // The deadline job holds only a weak reference, so it does not keep a released timer alive,
    // and such a timer never fires.
    CFRunLoopTimerRef timer = weak.lock();
    if (!timer || !timer->isValid()) return;
    RunLoopTimer::Schedule& schedule = RunLoopAccess::schedule(*timer);
    bool queue = false;
    {
        std::lock_guard lock(schedule.mutex);
        queue = !schedule.calloutWaiting;
    }
    // A repeating timer is rearmed before the queueing step and whatever the mode, so its grid
    // keeps running while a callout waits.
    if (timer->interval() > 0) {
        const rt::Duration interval = secondsToDuration(timer->interval());
        rt::Instant next;
        {
            std::lock_guard lock(schedule.mutex);
            // The next deadline follows the previous deadline's grid, not now. A late main thread
            // skips whole missed intervals: with deadline 10 s, interval 2 s and now 15.5 s, next
            // is 12, and 12 + (1 + 1) × 2 gives 16 s. The interval > 0 check guards a positive
            // interval too small to survive conversion.
            next = schedule.deadline + interval;
            const rt::Instant current = rt::now();
            if (next <= current && interval > rt::Duration::zero()) {
                next += ((current - next) / interval + 1) * interval;
            }
        }
        armTimer(timer, next);
    }
    if (!queue) return;
    // Clears calloutWaiting first, so the next due fire can queue again. A one-shot timer is
    // invalidated before its block runs.
    auto callout = [timer] {
        {
            std::lock_guard lock(RunLoopAccess::schedule(*timer).mutex);
            RunLoopAccess::schedule(*timer).calloutWaiting = false;
        }
        if (!timer->isValid()) return;
        if (timer->interval() <= 0) CFRunLoopTimerInvalidate(timer);
        RunLoopAccess::run(timer);
    };
    // calloutWaiting is set only when deliver accepted the callout, so a refused callout does not
    // hold back later fires.
    if (MainLoop::shared().deliver(timer.get(), std::move(callout))) {
        std::lock_guard lock(schedule.mutex);
        schedule.calloutWaiting = true;
    }
}

void armTimer(const CFRunLoopTimerRef& timer, rt::Instant deadline) {
    if (!rt::installedRuntime()) return;
    RunLoopTimer::Schedule& schedule = RunLoopAccess::schedule(*timer);
    std::lock_guard lock(schedule.mutex);
    // Validity is checked under the same lock CFRunLoopTimerInvalidate takes to collect pending.
    // Either invalidation sees this new work item and cancels it, or this call sees the timer
    // invalid and arms nothing.
    if (!timer->isValid()) return;
    schedule.deadline = deadline;
    schedule.pending = rt::mainQueue().asyncAt(
        deadline, [weak = std::weak_ptr<const RunLoopTimer>(timer)] { timerDue(weak); });
}

}  // namespace

CFTypeID RunLoop::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFRunLoop");
    return id;
}
CFTypeID RunLoopObserver::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFRunLoopObserver");
    return id;
}
CFTypeID RunLoopTimer::staticTypeID() {
    static const CFTypeID id = registerTypeID("CFRunLoopTimer");
    return id;
}
CFTypeID CFRunLoopGetTypeID() { return RunLoop::staticTypeID(); }
CFTypeID CFRunLoopObserverGetTypeID() { return RunLoopObserver::staticTypeID(); }
CFTypeID CFRunLoopTimerGetTypeID() { return RunLoopTimer::staticTypeID(); }

void RunLoop::switchMode(CFRunLoopMode mode) const {
    MainLoop::shared().switchMode(modeBits(mode));
}

bool RunLoopSource::deliver(std::move_only_function<void()> callout) const {
    return MainLoop::shared().deliver(this, std::move(callout));
}

RunLoopObserver::RunLoopObserver(Token, CFOptionFlags activities, bool repeats, CFIndex order,
                                 CFRunLoopObserverBlock block)
    : activities_(activities), repeats_(repeats), order_(order), block_(std::move(block)) {}

// An interval that is NaN, infinite, zero or negative is stored as 0, which marks a one-shot
// timer: timerDue does not rearm it, and its callout invalidates it.
RunLoopTimer::RunLoopTimer(Token, CFAbsoluteTime fireDate, CFTimeInterval interval,
                           CFRunLoopTimerBlock block)
    : fireDate_(fireDate),
      interval_(std::isfinite(interval) && interval > 0 ? interval : 0),
      block_(std::move(block)),
      schedule_(std::make_unique<Schedule>()) {}

RunLoopTimer::~RunLoopTimer() = default;

CFRunLoopRef CFRunLoopGetMain() {
    static constinit const rt::ContextSlot<CFRunLoopRef> slot{[] {
        return std::make_shared<CFRunLoopRef>(std::make_shared<const RunLoop>(RunLoop::Token{}));
    }};
    return slot.get();
}

std::string CFRunLoopCopyCurrentMode(const CFRunLoopRef& loop) {
    if (!loop) return "";
    return std::string(MainLoop::shared().mode() == kTrackingBit ? NSEventTrackingRunLoopMode
                                                                 : kCFRunLoopDefaultMode);
}

void CFRunLoopAddSource(const CFRunLoopRef& loop, const CFRunLoopSourceRef& source,
                        CFRunLoopMode mode) {
    // Sources are keyed by address, so two distinct source objects are two members even when
    // CFEqual holds.
    if (loop && source) MainLoop::shared().add(source.get(), modeBits(mode));
}

void CFRunLoopRemoveSource(const CFRunLoopRef& loop, const CFRunLoopSourceRef& source,
                           CFRunLoopMode mode) {
    if (loop && source) MainLoop::shared().remove(source.get(), modeBits(mode));
}

bool CFRunLoopContainsSource(const CFRunLoopRef& loop, const CFRunLoopSourceRef& source,
                             CFRunLoopMode mode) {
    return loop && source && MainLoop::shared().contains(source.get(), modeBits(mode));
}

CFRunLoopObserverRef CFRunLoopObserverCreateWithHandler(CFOptionFlags activities, bool repeats,
                                                        CFIndex order,
                                                        CFRunLoopObserverBlock block) {
    if (!block) return nullptr;
    return std::make_shared<const RunLoopObserver>(RunLoopObserver::Token{}, activities, repeats,
                                                   order, std::move(block));
}

void CFRunLoopAddObserver(const CFRunLoopRef& loop, const CFRunLoopObserverRef& observer,
                          CFRunLoopMode mode) {
    if (loop && observer) MainLoop::shared().addObserver(observer, modeBits(mode));
}

void CFRunLoopRemoveObserver(const CFRunLoopRef& loop, const CFRunLoopObserverRef& observer,
                             CFRunLoopMode mode) {
    if (loop && observer) MainLoop::shared().removeObserver(observer, modeBits(mode));
}

bool CFRunLoopContainsObserver(const CFRunLoopRef& loop, const CFRunLoopObserverRef& observer,
                               CFRunLoopMode mode) {
    const unsigned bits = modeBits(mode);
    // Reads the observer's own mask without mutex_. The common modes count as contained only when
    // both bits are set.
    return loop && observer && bits != 0 && (RunLoopAccess::modes(*observer).load() & bits) == bits;
}

void CFRunLoopObserverInvalidate(const CFRunLoopObserverRef& observer) {
    if (!observer) return;
    // Clearing valid first makes any later addObserver refuse the observer. The removal for both
    // bits takes it off the list whatever modes it had.
    RunLoopAccess::valid(*observer).store(false);
    MainLoop::shared().removeObserver(observer, kDefaultBit | kTrackingBit);
}

CFRunLoopTimerRef CFRunLoopTimerCreateWithHandler(CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                  CFRunLoopTimerBlock block) {
    if (!block) return nullptr;
    return std::make_shared<const RunLoopTimer>(RunLoopTimer::Token{}, fireDate, interval,
                                                std::move(block));
}

void CFRunLoopAddTimer(const CFRunLoopRef& loop, const CFRunLoopTimerRef& timer,
                       CFRunLoopMode mode) {
    const unsigned bits = modeBits(mode);
    // Membership widens on every call, but the armed flag schedules the timer only once, so adding
    // it for a second mode creates no second fire.
    if (!loop || !timer || bits == 0 || !timer->isValid()) return;
    MainLoop::shared().add(timer.get(), bits);
    RunLoopTimer::Schedule& schedule = RunLoopAccess::schedule(*timer);
    {
        std::lock_guard lock(schedule.mutex);
        if (schedule.armed) return;
        schedule.armed = true;
    }
    // The wall-clock fire date becomes a deadline on the runtime clock once, at the first add. A
    // date 5 s ahead gives now + 5 s, and a past date gives now.
    const double delay = RunLoopAccess::fireDate(*timer) - CFAbsoluteTimeGetCurrent();
    armTimer(timer, rt::now() + secondsToDuration(delay));
}

bool CFRunLoopContainsTimer(const CFRunLoopRef& loop, const CFRunLoopTimerRef& timer,
                            CFRunLoopMode mode) {
    return loop && timer && MainLoop::shared().contains(timer.get(), modeBits(mode));
}

// pending is moved out under the schedule lock and cancelled after it. Removing the timer for both
// bits then drops a callout that is still waiting, and a callout the drain has already taken
// returns at its validity check.
void CFRunLoopTimerInvalidate(const CFRunLoopTimerRef& timer) {
    if (!timer) return;
    RunLoopAccess::valid(*timer).store(false);
    rt::WorkItem pending;
    {
        std::lock_guard lock(RunLoopAccess::schedule(*timer).mutex);
        pending = std::move(RunLoopAccess::schedule(*timer).pending);
    }
    pending.cancel();
    MainLoop::shared().remove(timer.get(), kDefaultBit | kTrackingBit);
}

bool CFRunLoopTimerIsValid(const CFRunLoopTimerRef& timer) { return timer && timer->isValid(); }

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
    const auto sinceEpoch = rt::currentDate().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - kCFAbsoluteTimeIntervalSince1970;
}

}  // namespace platform::cf
