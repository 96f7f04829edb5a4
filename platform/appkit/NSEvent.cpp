#include "platform/appkit/NSEvent.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/appkit/EventSource.h"
#include "platform/runtime/ProcessContext.h"

namespace platform::appkit {

namespace {

struct Monitor {
    std::uint64_t id;
    events::Route route;
    NSEventMask mask;
    std::variant<NSEvent::GlobalHandler, NSEvent::LocalHandler> handler;
    std::atomic<bool> removed{false};
};

using MonitorList = std::vector<std::shared_ptr<Monitor>>;

// Generations of the monitor lists, counted across contexts so that none is ever given twice.
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void dropDeliveryCache();

// The installed monitors as an immutable list replaced on every change, so that a delivery
// takes a reference to the list and runs the handlers without a lock and without copying.
struct Monitors {
    // Taken apart with its context, on the thread that delivers: the list that thread kept goes
    // too, or the handlers (and what they hold) would outlive their machine until the next
    // machine's first delivery.
    ~Monitors() { dropDeliveryCache(); }
    std::mutex mutex;
    std::shared_ptr<const MonitorList> list = std::make_shared<const MonitorList>();  // guarded
    std::uint64_t nextID = 1;                                                         // guarded
    bool globalAllowed = true;                                                        // guarded
    // A number no other list of any context had, taken (under the mutex) each time `list` is
    // replaced: a thread's kept list (below) is never mistaken for a list of a later context.
    std::atomic<std::uint64_t> generation{nextGeneration()};

    std::shared_ptr<const MonitorList> snapshot() {
        std::lock_guard lock(mutex);
        return list;
    }
    // Replaces the list; answers the one it replaced, to be released after the lock.
    std::shared_ptr<const MonitorList> replaceLocked(std::shared_ptr<const MonitorList> fresh) {
        auto previous = std::exchange(list, std::move(fresh));
        generation.store(nextGeneration(), std::memory_order_release);
        return previous;
    }
};

constinit const runtime::ContextSlot<Monitors> monitorsSlot{
    [] { return std::make_shared<Monitors>(); }};

Monitors& monitors() { return monitorsSlot.get(); }

// The pointer, written by the machine and read by anyone without a lock: a sequence lock whose
// count is odd while a write is under way.
struct Pointer {
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<double> x{0}, y{0};
    std::mutex writer;  // one writer at a time

    void store(NSPoint p) {
        std::lock_guard lock(writer);
        sequence.fetch_add(1, std::memory_order_acq_rel);
        x.store(p.x, std::memory_order_relaxed);
        y.store(p.y, std::memory_order_relaxed);
        sequence.fetch_add(1, std::memory_order_release);
    }

    NSPoint load() const {
        for (;;) {
            const std::uint64_t before = sequence.load(std::memory_order_acquire);
            NSPoint p{x.load(std::memory_order_relaxed), y.load(std::memory_order_relaxed)};
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence.load(std::memory_order_relaxed) == before) return p;
        }
    }
};

constinit const runtime::ContextSlot<Pointer> pointerSlot{
    [] { return std::make_shared<Pointer>(); }};

Pointer& pointer() { return pointerSlot.get(); }

NSEventMonitor add(events::Route route, NSEventMask mask,
                   std::variant<NSEvent::GlobalHandler, NSEvent::LocalHandler> handler) {
    auto& m = monitors();
    std::lock_guard lock(m.mutex);
    auto monitor = std::make_shared<Monitor>();
    monitor->id = m.nextID++;
    monitor->route = route;
    monitor->mask = mask;
    monitor->handler = std::move(handler);
    auto list = std::make_shared<MonitorList>(*m.list);
    list->push_back(monitor);
    // The replaced list holds only monitors that stay, so it may go under the lock.
    m.replaceLocked(std::move(list));
    return NSEventMonitor{monitor->id};
}

// Each thread keeps the list it delivered from last, with the generation it was read at, so that
// a delivery while the monitors do not change takes no lock and touches no count (a pointer move
// is delivered many times a second). A list replaced while a delivery runs on the thread (a
// handler that adds or removes a monitor, or delivers again) is kept until the outermost one ends.
struct DeliveryCache {
    std::uint64_t seen = 0;
    std::shared_ptr<const MonitorList> list;
    int depth = 0;  // deliveries under way on this thread
    std::vector<std::shared_ptr<const MonitorList>> retired;
};

DeliveryCache& deliveryCache() {
    thread_local DeliveryCache cache;
    return cache;
}

// The list for one delivery on this thread, refreshed when the monitors changed.
class Delivery {
  public:
    Delivery() : cache_(deliveryCache()) {
        const std::uint64_t now = monitors().generation.load(std::memory_order_acquire);
        if (now != cache_.seen || !cache_.list) {
            auto fresh = monitors().snapshot();
            if (cache_.depth > 0 && cache_.list) cache_.retired.push_back(std::move(cache_.list));
            cache_.list = std::move(fresh);
            cache_.seen = now;
        }
        list_ = cache_.list.get();
        ++cache_.depth;
    }
    ~Delivery() {
        if (--cache_.depth == 0) cache_.retired.clear();
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

    const MonitorList& list() const { return *list_; }

  private:
    DeliveryCache& cache_;
    const MonitorList* list_ = nullptr;
};

// Lets this thread's kept list go when no delivery runs on it, so that a monitor removed here is
// released here, at once (another thread's kept list goes at its next delivery).
void dropDeliveryCache() {
    DeliveryCache& cache = deliveryCache();
    if (cache.depth > 0) return;
    cache.list.reset();
    cache.seen = 0;
}

}  // namespace

NSPoint NSEvent::mouseLocation() { return pointer().load(); }

std::optional<NSEventMonitor> NSEvent::addGlobalMonitorForEventsMatchingMask(
    NSEventMask mask, GlobalHandler handler) {
    {
        std::lock_guard lock(monitors().mutex);
        if (!monitors().globalAllowed) return std::nullopt;
    }
    return add(events::Route::global, mask, std::move(handler));
}

NSEventMonitor NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMask mask,
                                                             LocalHandler handler) {
    return add(events::Route::local, mask, std::move(handler));
}

void NSEvent::removeMonitor(const NSEventMonitor& token) {
    std::shared_ptr<const MonitorList> previous;  // released after the lock
    {
        auto& m = monitors();
        std::lock_guard lock(m.mutex);
        auto it = std::ranges::find_if(*m.list, [&](const auto& e) { return e->id == token.id; });
        if (it == m.list->end()) return;
        (*it)->removed.store(true);
        auto list = std::make_shared<MonitorList>(*m.list);
        list->erase(list->begin() + (it - m.list->begin()));
        previous = m.replaceLocked(std::move(list));
    }
    dropDeliveryCache();
}

namespace events {

void setMouseLocation(NSPoint location) { pointer().store(location); }

void setGlobalMonitorsAllowed(bool allowed) {
    std::lock_guard lock(monitors().mutex);
    monitors().globalAllowed = allowed;
}

namespace {

// Runs the local monitors of the event's type; answers the event passed on, or nothing.
std::optional<NSEvent> runLocal(const NSEvent& event, std::size_t& ran) {
    const Delivery delivery;
    const NSEventMask bit = NSEventMaskFromType(event.type());
    std::optional<NSEvent> current = event;
    for (const auto& monitor : delivery.list()) {
        if (monitor->route != Route::local || (monitor->mask & bit) == 0) continue;
        if (monitor->removed.load()) continue;
        ++ran;
        current = std::get<NSEvent::LocalHandler>(monitor->handler)(*current);
        if (!current) break;
    }
    return current;
}

}  // namespace

std::size_t deliver(const NSEvent& event, Route route) {
    std::size_t ran = 0;
    if (route == Route::local) {
        runLocal(event, ran);
        return ran;
    }
    // Global monitors only observe, so they all see the event as it came.
    const Delivery delivery;
    const NSEventMask bit = NSEventMaskFromType(event.type());
    for (const auto& monitor : delivery.list()) {
        if (monitor->route != Route::global || (monitor->mask & bit) == 0) continue;
        if (monitor->removed.load()) continue;
        ++ran;
        std::get<NSEvent::GlobalHandler>(monitor->handler)(event);
    }
    return ran;
}

std::optional<NSEvent> deliverLocal(const NSEvent& event, std::size_t& ran) {
    ran = 0;
    return runLocal(event, ran);
}

std::size_t installedMonitorCount(Route route) {
    const auto list = monitors().snapshot();
    return static_cast<std::size_t>(
        std::ranges::count_if(*list, [&](const auto& m) { return m->route == route; }));
}

}  // namespace events

}  // namespace platform::appkit
