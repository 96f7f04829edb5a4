// Publish/subscribe: a Subject sends each value to every current subscriber; a
// CurrentValueSubject also holds the latest value and gives it to a new subscriber at once.
//
// send() delivers synchronously on the caller's thread: when it returns, every receiver that
// was subscribed when it began (and is not cancelled by then) has run with the value. Values
// sent from one thread arrive in order at every receiver. A value sent from inside a receiver
// is delivered on the same thread right after the current value has reached every receiver,
// before the outer send() returns. Two threads that send at once deliver at once, so a receiver
// may run on two threads at the same time; a receiver that needs one thread moves delivery
// there itself. No lock is held while a receiver runs, so receivers may subscribe, cancel
// (themselves or others) and send. A subscriber added during a delivery gets only later values;
// a cancelled one gets no value whose delivery to it had not begun. A cancel from another
// thread does not wait for a delivery already running; receivers that refer to objects which
// may go away capture them weakly.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime/LiveCounts.h"
#include "platform/runtime/Subscription.h"

namespace platform::runtime {

namespace detail {

template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
  public:
    using Receiver = std::function<void(const T&)>;

    explicit SubjectCore(std::optional<T> current = std::nullopt) : current_(std::move(current)) {}

    Subscription subscribe(Receiver receiver) {
        auto entry = std::make_shared<Entry>(std::move(receiver));
        std::optional<T> initial;
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(entry);
            initial = current_;
        }
        if (initial) deliver(Item{std::move(*initial), {entry}});
        return Subscription([weak = this->weak_from_this(), entry]() {
            entry->active.store(false);
            if (auto self = weak.lock()) self->remove(entry);
        });
    }

    void send(const T& value) {
        Item item{value, {}};
        {
            std::lock_guard lock(mutex_);
            if (current_) *current_ = value;
            item.targets = entries_;
        }
        deliver(std::move(item));
    }

    bool sendIfChanged(const T& value) {
        Item item{value, {}};
        {
            std::lock_guard lock(mutex_);
            if (*current_ == value) return false;
            *current_ = value;
            item.targets = entries_;
        }
        deliver(std::move(item));
        return true;
    }

    T value() const {
        std::lock_guard lock(mutex_);
        return *current_;
    }

    std::size_t subscriberCount() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

  private:
    struct Entry {
        explicit Entry(Receiver receiver) : receiver(std::move(receiver)) {}
        const Receiver receiver;
        std::atomic<bool> active{true};
        [[no_unique_address]] LiveCounted<liveSubscriptionCount> counted;
    };
    // A value with the receivers it goes to: those subscribed when it was sent.
    struct Item {
        T value;
        std::vector<std::shared_ptr<Entry>> targets;
    };
    // A delivery of this subject running on the calling thread, innermost first; values sent
    // from its receivers wait in it until the current value has reached every receiver.
    struct Delivery {
        const SubjectCore* core;
        std::deque<Item> pending;
        Delivery* outer;
    };
    static inline thread_local Delivery* innermost_ = nullptr;

    void remove(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(mutex_);
        std::erase(entries_, entry);
    }

    void deliver(Item item) {
        for (Delivery* running = innermost_; running; running = running->outer) {
            if (running->core == this) {
                running->pending.push_back(std::move(item));
                return;
            }
        }
        const auto keepAlive = this->shared_from_this();  // a receiver may drop the subject
        Delivery delivery{this, {}, innermost_};
        delivery.pending.push_back(std::move(item));
        innermost_ = &delivery;
        while (!delivery.pending.empty()) {
            const Item current = std::move(delivery.pending.front());
            delivery.pending.pop_front();
            for (const auto& entry : current.targets) {
                if (entry->active.load()) entry->receiver(current.value);
            }
        }
        innermost_ = delivery.outer;
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;  // guarded by mutex_, like the one below
    std::optional<T> current_;
};

}  // namespace detail

// The receiving side of a subject, for handing out without the right to send.
template <class T>
class Publisher {
  public:
    explicit Publisher(std::shared_ptr<detail::SubjectCore<T>> core) : core_(std::move(core)) {}
    Subscription subscribe(std::function<void(const T&)> receiver) const {
        return core_->subscribe(std::move(receiver));
    }

  private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

// A multicast subject. Copies share the same subscribers.
template <class T>
class Subject {
  public:
    Subject() : core_(std::make_shared<detail::SubjectCore<T>>()) {}

    Subscription subscribe(std::function<void(const T&)> receiver) const {
        return core_->subscribe(std::move(receiver));
    }
    void send(const T& value) const { core_->send(value); }
    Publisher<T> publisher() const { return Publisher<T>(core_); }
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

  private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

// A subject with a current value: a new subscriber receives it at once, inside subscribe (or,
// subscribed from one of this subject's own receivers, right after the value being delivered),
// then every later value.
template <class T>
class CurrentValueSubject {
  public:
    explicit CurrentValueSubject(T initial)
        : core_(std::make_shared<detail::SubjectCore<T>>(std::move(initial))) {}

    Subscription subscribe(std::function<void(const T&)> receiver) const {
        return core_->subscribe(std::move(receiver));
    }
    // Stores and sends `value`, also when it equals the current one.
    void send(const T& value) const { core_->send(value); }
    // Stores and sends `value` only when it differs from the current one; true when it did.
    bool sendIfChanged(const T& value) const { return core_->sendIfChanged(value); }
    T value() const { return core_->value(); }
    Publisher<T> publisher() const { return Publisher<T>(core_); }
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

  private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

}  // namespace platform::runtime
