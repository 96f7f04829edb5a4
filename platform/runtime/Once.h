// A once-initialiser that may retry: call() runs the attempt until one succeeds, and never again
// afterwards. Thread-safe: a thread arriving while another thread's attempt runs waits for it,
// then returns at once when it succeeded, or makes its own attempt when it failed.
#pragma once

#include <atomic>
#include <expected>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

namespace platform::runtime {

namespace detail {
[[noreturn]] void fatal(std::string_view message);

template <class R>
struct IsExpectedVoid : std::false_type {};
template <class E>
struct IsExpectedVoid<std::expected<void, E>> : std::true_type {};
}  // namespace detail

class Once {
  public:
    // `attempt` returns bool (true: done) or std::expected<void, E> (a value: done). The result
    // is the attempt's, or success when an earlier attempt succeeded.
    template <class F>
    auto call(F&& attempt) {
        using R = std::invoke_result_t<F&>;
        static_assert(std::is_same_v<R, bool> || detail::IsExpectedVoid<R>::value,
                      "a Once attempt returns bool or std::expected<void, E>");
        if (done_.load(std::memory_order_acquire)) return success<R>();
        if (attempting_.load() == std::this_thread::get_id()) {
            detail::fatal("Once::call was re-entered from its own attempt");
        }
        std::lock_guard lock(mutex_);
        if (done_.load(std::memory_order_relaxed)) return success<R>();
        attempting_.store(std::this_thread::get_id());
        R result = attempt();
        attempting_.store(std::thread::id());
        if (static_cast<bool>(result)) done_.store(true, std::memory_order_release);
        return result;
    }

    bool isDone() const { return done_.load(std::memory_order_acquire); }

  private:
    template <class R>
    static R success() {
        if constexpr (std::is_same_v<R, bool>) {
            return true;
        } else {
            return R{};
        }
    }

    std::mutex mutex_;
    std::atomic<bool> done_{false};
    std::atomic<std::thread::id> attempting_{};
};

}  // namespace platform::runtime
