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

// The installed monitors as an immutable list replaced on every change, so that a delivery
// takes a reference to the list and runs the handlers without a lock and without copying.
struct Monitors {
    std::mutex mutex;
    std::shared_ptr<const MonitorList> list = std::make_shared<const MonitorList>();  // guarded
    std::uint64_t nextID = 1;                                                         // guarded
    bool globalAllowed = true;                                                        // guarded

    std::shared_ptr<const MonitorList> snapshot() {
        std::lock_guard lock(mutex);
        return list;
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
    m.list = std::move(list);
    return NSEventMonitor{monitor->id};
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
    auto& m = monitors();
    std::lock_guard lock(m.mutex);
    auto it = std::ranges::find_if(*m.list, [&](const auto& e) { return e->id == token.id; });
    if (it == m.list->end()) return;
    (*it)->removed.store(true);
    auto list = std::make_shared<MonitorList>(*m.list);
    list->erase(list->begin() + (it - m.list->begin()));
    previous = std::exchange(m.list, std::move(list));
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
    const auto list = monitors().snapshot();
    const NSEventMask bit = NSEventMaskFromType(event.type());
    std::optional<NSEvent> current = event;
    for (const auto& monitor : *list) {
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
    const auto list = monitors().snapshot();
    const NSEventMask bit = NSEventMaskFromType(event.type());
    for (const auto& monitor : *list) {
        if (monitor->route != Route::global || (monitor->mask & bit) == 0) continue;
        if (monitor->removed.load()) continue;
        ++ran;
        std::get<NSEvent::GlobalHandler>(monitor->handler)(event);
    }
    return ran;
}

std::optional<NSEvent> deliverLocal(const NSEvent& event) {
    std::size_t ran = 0;
    return runLocal(event, ran);
}

std::size_t installedMonitorCount(Route route) {
    const auto list = monitors().snapshot();
    return static_cast<std::size_t>(
        std::ranges::count_if(*list, [&](const auto& m) { return m->route == route; }));
}

}  // namespace events

}  // namespace platform::appkit
