// A cancellable subscription: cancelling it (or destroying it) ends the delivery it stands for.
// Move-only; keep it as long as the values are wanted, for example in a member vector.
#pragma once

#include <functional>
#include <utility>

namespace platform::runtime {

class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::move_only_function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

  private:
    std::move_only_function<void()> cancel_;
};

}  // namespace platform::runtime
