// Counts of the runtime's live objects, for tests that look for leaks: tasks (from the spawn or
// group child that starts one until its last frame is gone) and subject subscriptions (from the
// subscribe until the subscription is cancelled or dropped and no delivery holds it). Each object
// costs one relaxed atomic add when it is made and one when it goes.
#pragma once

#include <atomic>
#include <cstddef>

namespace platform::runtime {

namespace detail {

inline std::atomic<std::size_t> liveTaskCount{0};
inline std::atomic<std::size_t> liveSubscriptionCount{0};

// Counts the object it is a member of.
template <std::atomic<std::size_t>& count>
struct LiveCounted {
    LiveCounted() { count.fetch_add(1, std::memory_order_relaxed); }
    LiveCounted(const LiveCounted&) { count.fetch_add(1, std::memory_order_relaxed); }
    LiveCounted& operator=(const LiveCounted&) = default;
    ~LiveCounted() { count.fetch_sub(1, std::memory_order_relaxed); }
};

}  // namespace detail

// Tasks that exist now, in any state.
inline std::size_t liveTasks() { return detail::liveTaskCount.load(std::memory_order_relaxed); }
// Subscriptions to subjects that exist now.
inline std::size_t liveSubscriptions() {
    return detail::liveSubscriptionCount.load(std::memory_order_relaxed);
}

}  // namespace platform::runtime
