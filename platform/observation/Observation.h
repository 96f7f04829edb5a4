// The observation registrar: an observable object holds one, announces through it that one of
// its properties is read (`access`) and written (`willSet` before the change, `didSet` after),
// and a tracker learns which properties a piece of code read and is told once when any of them
// changes. This is how the views redraw after a model change, and how a model can be watched
// without a subscription of its own.
//
// `withObservationTracking(read, onChange)` runs `read`, collects every property it read on this
// thread, and calls `onChange` once, on the writing thread, right after the first write of any
// of them (or right before it, when asked for `ObservationPhase::willSet`); then the tracking
// ends, and whoever wants more tracks again. `onChange` runs inside the write, so
// `currentAnimation()` tells it which animation the change was made in. Registrars and
// trackings may be used from any thread; no lock is held while `onChange` runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform::observation {

// Names one property of an observable object (an index the object chooses).
using PropertyID = std::uint32_t;

enum class ObservationPhase { willSet, didSet };

namespace detail {
struct RegistrarState;
struct TrackingState;
// Collects the accesses made on this thread while a tracking reads.
struct AccessScope {
    AccessScope();
    ~AccessScope();
    AccessScope(const AccessScope&) = delete;
    AccessScope& operator=(const AccessScope&) = delete;
    struct Impl;
    std::unique_ptr<Impl> impl;
    AccessScope* outer;
};
}  // namespace detail

class ObservationRegistrar {
  public:
    ObservationRegistrar();
    ~ObservationRegistrar();
    // A copied object is a different object: it gets a registrar of its own.
    ObservationRegistrar(const ObservationRegistrar&);
    ObservationRegistrar& operator=(const ObservationRegistrar&) { return *this; }

    // `property` of the object was read: the tracking running on this thread (if any) becomes
    // interested in it.
    void access(PropertyID property) const;
    // `property` is about to change / has changed.
    void willSet(PropertyID property) const;
    void didSet(PropertyID property) const;
    // willSet, `body`, didSet.
    template <class F>
    void withMutation(PropertyID property, F&& body) const {
        willSet(property);
        std::forward<F>(body)();
        didSet(property);
    }

  private:
    friend class ObservationTracking;
    std::shared_ptr<detail::RegistrarState> state_;
};

// A running tracking: registered with every registrar whose properties the read touched, until
// it fires or is cancelled. Copies name the same tracking; dropping the handle does not cancel.
class ObservationTracking {
  public:
    ObservationTracking() = default;

    // Runs `read` (which answers nothing) and tracks what it read; see the header comment.
    [[nodiscard]] static ObservationTracking track(
        const std::function<void()>& read, std::function<void()> onChange,
        ObservationPhase phase = ObservationPhase::didSet);

    // Ends the tracking: once this returns, `onChange` neither starts nor runs (a handler
    // running on another thread is waited for; called from inside the handler, it returns).
    void cancel();
    // Whether `read` read any observed property (a tracking of nothing never fires).
    bool isObservingAnything() const;
    // True once fired or cancelled.
    bool hasEnded() const;

  private:
    explicit ObservationTracking(std::shared_ptr<detail::TrackingState> state)
        : state_(std::move(state)) {}
    std::shared_ptr<detail::TrackingState> state_;
};

// The platform's form: answers what `read` answers.
template <class Read>
decltype(auto) withObservationTracking(Read&& read, std::function<void()> onChange) {
    using Result = decltype(read());
    if constexpr (std::is_void_v<Result>) {
        (void)ObservationTracking::track([&] { read(); }, std::move(onChange));
    } else {
        std::optional<Result> result;
        (void)ObservationTracking::track([&] { result.emplace(read()); }, std::move(onChange));
        return std::move(*result);
    }
}

// One observed value with a registrar of its own, for models of a single property and for
// tests. Reading registers interest; `set` announces only when the value differs, `assign`
// always. Confined to one thread at a time, like the platform's observable objects.
template <class T>
class Observable {
  public:
    explicit Observable(T value = T()) : value_(std::move(value)) {}

    const T& get() const {
        registrar_.access(0);
        return value_;
    }
    // Without registering interest.
    const T& peek() const { return value_; }
    void set(T value) {
        if (value_ == value) return;
        assign(std::move(value));
    }
    void assign(T value) {
        registrar_.withMutation(0, [&] { value_ = std::move(value); });
    }

  private:
    ObservationRegistrar registrar_;
    T value_;
};

}  // namespace platform::observation
