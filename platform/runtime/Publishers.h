// Operators on publishers: a type-erased publisher that any subject or publisher converts to,
// `receiveOn` (deliver on another executor) and `removeDuplicates` (skip a value equal to the
// one before). Each operator subscribes upstream once per downstream subscription, so its state
// (the queue of receiveOn, the last value of removeDuplicates) belongs to that subscription.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runtime/Executor.h"
#include "platform/runtime/Subject.h"
#include "platform/runtime/Subscription.h"

namespace platform::runtime {

template <class T>
class AnyPublisher {
  public:
    using Receiver = std::function<void(const T&)>;

    explicit AnyPublisher(std::function<Subscription(Receiver)> subscribe)
        : subscribe_(std::move(subscribe)) {}
    AnyPublisher(Publisher<T> publisher)  // NOLINT: converts implicitly, like the platform's
        : subscribe_([publisher](Receiver r) { return publisher.subscribe(std::move(r)); }) {}
    AnyPublisher(const Subject<T>& subject) : AnyPublisher(subject.publisher()) {}
    AnyPublisher(const CurrentValueSubject<T>& subject) : AnyPublisher(subject.publisher()) {}

    Subscription subscribe(Receiver receiver) const { return subscribe_(std::move(receiver)); }

  private:
    std::function<Subscription(Receiver)> subscribe_;
};

namespace detail {

template <class T>
struct ReceiveOnState : std::enable_shared_from_this<ReceiveOnState<T>> {
    ReceiveOnState(Executor executor, std::function<void(const T&)> receiver)
        : executor(std::move(executor)), receiver(std::move(receiver)) {}

    void arrive(const T& value) {
        {
            std::lock_guard lock(mutex);
            if (cancelled.load()) return;
            queue.push_back(value);
            if (scheduled) return;
            scheduled = true;
        }
        executor.async([self = this->shared_from_this()] { self->drain(); });
    }

    // One drain at a time, so values keep their order even on the concurrent executor.
    void drain() {
        for (;;) {
            std::optional<T> value;
            {
                std::lock_guard lock(mutex);
                if (cancelled.load() || queue.empty()) {
                    scheduled = false;
                    return;
                }
                value.emplace(std::move(queue.front()));
                queue.pop_front();
            }
            if (cancelled.load()) return;
            receiver(*value);
        }
    }

    void cancel() {
        std::deque<T> dropped;  // released after the lock
        cancelled.store(true);
        std::lock_guard lock(mutex);
        dropped.swap(queue);
    }

    const Executor executor;
    const std::function<void(const T&)> receiver;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::deque<T> queue;     // guarded by mutex, like scheduled
    bool scheduled = false;  // a drain is posted or running
};

}  // namespace detail

// Delivers upstream's values on `executor`, in the order they arrived. Once the subscription
// is cancelled nothing more is delivered, not even a value already on its way (a cancel from
// another thread does not stop a delivery already running on the executor).
template <class T>
AnyPublisher<T> receiveOn(AnyPublisher<T> upstream, Executor executor) {
    return AnyPublisher<T>([upstream = std::move(upstream), executor = std::move(executor)](
                               std::function<void(const T&)> receiver) {
        auto state = std::make_shared<detail::ReceiveOnState<T>>(executor, std::move(receiver));
        Subscription up = upstream.subscribe([state](const T& value) { state->arrive(value); });
        return Subscription([state, up = std::move(up)]() mutable {
            state->cancel();
            up.cancel();
        });
    });
}

// Skips each value equal to the one this subscription received before it.
template <class T>
AnyPublisher<T> removeDuplicates(AnyPublisher<T> upstream) {
    return AnyPublisher<T>(
        [upstream = std::move(upstream)](std::function<void(const T&)> receiver) {
            auto last = std::make_shared<std::optional<T>>();
            auto mutex = std::make_shared<std::mutex>();
            return upstream.subscribe([last, mutex, receiver = std::move(receiver)](const T& v) {
                {
                    std::lock_guard lock(*mutex);
                    if (*last && **last == v) return;
                    *last = v;
                }
                receiver(v);
            });
        });
}

}  // namespace platform::runtime
