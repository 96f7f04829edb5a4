// Publish/subscribe: a Subject sends each value to every current subscriber; a
// CurrentValueSubject also holds the latest value and gives it to a new subscriber at once.
//
// Values are delivered one at a time, in the order they were sent: a receiver is never called
// twice at the same time. send() delivers synchronously on the caller's thread, except when a
// delivery is already running (another thread's, or a receiver that sends again): the value is
// then queued and delivered by that running delivery, after the current value, before it ends.
// No lock is held while a receiver runs, so receivers may subscribe, cancel (themselves or
// others) and send. A value reaches the subscribers present when it was sent; a cancelled
// subscriber gets no value whose delivery starts after the cancel. A cancel from another thread
// than the delivering one does not wait for a delivery already running; receivers that refer
// to objects which may go away capture them weakly.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
        bool initial = false;
        {
            std::lock_guard lock(mutex_);
            entry->since = sequence_;
            entries_.push_back(entry);
            initial = current_.has_value();
            if (initial) queue_.push_back(Item{*current_, ++sequence_, entry});
        }
        if (initial) drainIfIdle();
        return Subscription([weak = this->weak_from_this(), entry]() {
            entry->active.store(false);
            if (auto self = weak.lock()) self->remove(entry);
        });
    }

    void send(const T& value) {
        {
            std::lock_guard lock(mutex_);
            if (current_) *current_ = value;
            queue_.push_back(Item{value, ++sequence_, nullptr});
        }
        drainIfIdle();
    }

    bool sendIfChanged(const T& value) {
        {
            std::lock_guard lock(mutex_);
            if (*current_ == value) return false;
            *current_ = value;
            queue_.push_back(Item{value, ++sequence_, nullptr});
        }
        drainIfIdle();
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
        Receiver receiver;
        std::atomic<bool> active{true};
        std::uint64_t since = 0;  // values with a later sequence number reach this entry
    };
    struct Item {
        T value;
        std::uint64_t sequence;
        std::shared_ptr<Entry> only;  // the current value for a new subscriber
    };

    void remove(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(mutex_);
        std::erase(entries_, entry);
    }

    void drainIfIdle() {
        {
            std::lock_guard lock(mutex_);
            if (delivering_) return;
            delivering_ = true;
        }
        const auto keepAlive = this->shared_from_this();  // a receiver may drop the subject
        for (;;) {
            std::optional<Item> item;
            std::vector<std::shared_ptr<Entry>> targets;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    delivering_ = false;
                    return;
                }
                item.emplace(std::move(queue_.front()));
                queue_.pop_front();
                if (item->only) {
                    targets.push_back(item->only);
                } else {
                    for (const auto& entry : entries_) {
                        if (entry->since < item->sequence) targets.push_back(entry);
                    }
                }
            }
            for (const auto& entry : targets) {
                if (entry->active.load()) entry->receiver(item->value);
            }
        }
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;  // guarded by mutex_, like all below
    std::deque<Item> queue_;
    std::optional<T> current_;
    std::uint64_t sequence_ = 0;
    bool delivering_ = false;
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

// A subject with a current value: a new subscriber receives it at once (inside subscribe,
// unless another delivery is running), then every later value.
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
