/*
 * Registers observers as matching rules with a block and delivers each posted notification to
 * those whose rule it matches, either at once on the posting thread or as an operation on the
 * observer's queue. Posting snapshots the matching observers under the mutex and runs blocks
 * outside it, so blocks may post, add or remove observers. Removal clears an observer's active
 * flag, which each delivery checks just before running the block, so deliveries that have not yet
 * reached that check are dropped, even from operations already queued.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/runtime/ProcessContext.h"

namespace platform::foundation {

class NSNotificationObserver {
  public:
    NSNotificationObserver(std::optional<NSNotificationName> name, NSObjectRef object,
                           std::optional<NSOperationQueue> queue, NSNotificationBlock block)
        : name(std::move(name)),
          object(std::move(object)),
          queue(std::move(queue)),
          block(std::move(block)) {}

    // An absent name or a null object matches anything; objects compare by pointer identity, so an
    // equal but distinct object does not match.
    bool matches(const NSNotification& n) const {
        return (!name || *name == n.name()) && (!object || object == n.object());
    }

    const std::optional<NSNotificationName> name;
    const NSObjectRef object;
    const std::optional<NSOperationQueue> queue;
    const NSNotificationBlock block;
    // Atomic because it is cleared under the mutex but read by deliveries that hold no lock.
    std::atomic<bool> active{true};
};

struct NSNotificationCenter::State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<NSNotificationObserver>> observers;  // guarded by mutex
};

NSNotificationCenter::NSNotificationCenter() : state_(std::make_shared<State>()) {}

NSNotificationCenter::~NSNotificationCenter() = default;

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static constinit const runtime::ContextSlot<NSNotificationCenter> slot{
        [] { return std::shared_ptr<NSNotificationCenter>(new NSNotificationCenter); }};
    return slot.get();
}

NSDistributedNotificationCenter& NSDistributedNotificationCenter::defaultCenter() {
    static constinit const runtime::ContextSlot<NSDistributedNotificationCenter> slot{[] {
        return std::shared_ptr<NSDistributedNotificationCenter>(
            new NSDistributedNotificationCenter);
    }};
    return slot.get();
}

NSObjectProtocol NSNotificationCenter::addObserverForName(std::optional<NSNotificationName> name,
                                                          NSObjectRef object,
                                                          std::optional<NSOperationQueue> queue,
                                                          NSNotificationBlock block) {
    // Without a block nothing is registered and the caller gets a null token.
    if (!block) return nullptr;
    auto observer = std::make_shared<NSNotificationObserver>(std::move(name), std::move(object),
                                                             std::move(queue), std::move(block));
    std::lock_guard lock(state_->mutex);
    state_->observers.push_back(observer);
    return observer;
}

void NSNotificationCenter::removeObserver(const NSObjectProtocol& observer) {
    if (!observer) return;
    std::shared_ptr<NSNotificationObserver> removed;  // released after the lock
    std::lock_guard lock(state_->mutex);
    // The token is the observer itself, so lookup is by pointer; a token already removed, or from
    // another centre, is ignored.
    auto it = std::ranges::find(state_->observers, observer);
    if (it == state_->observers.end()) return;
    (*it)->active.store(false);
    removed = std::move(*it);
    state_->observers.erase(it);
}

void NSNotificationCenter::postNotification(NSNotification notification) {
    // Shared so that every queued operation refers to one notification instead of copying it.
    auto note = std::make_shared<const NSNotification>(std::move(notification));
    std::vector<std::shared_ptr<NSNotificationObserver>> targets;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& observer : state_->observers) {
            if (observer->matches(*note)) targets.push_back(observer);
        }
    }
    for (auto& observer : targets) {
        if (!observer->queue) {
            // Checked per observer, so a block that removes another observer during this loop
            // stops that one's delivery.
            if (observer->active.load()) observer->block(*note);
            continue;
        }
        // Copied before the capture moves observer out of targets.
        const NSOperationQueue queue = *observer->queue;
        queue.addOperationWithBlock([observer = std::move(observer), note] {
            if (observer->active.load()) observer->block(*note);
        });
    }
}

void NSNotificationCenter::postNotificationName(NSNotificationName name, NSObjectRef object,
                                                std::optional<NSUserInfo> userInfo) {
    postNotification(NSNotification(std::move(name), std::move(object), std::move(userInfo)));
}

std::size_t NSNotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

}  // namespace platform::foundation
