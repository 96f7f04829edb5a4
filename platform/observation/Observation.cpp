#include "platform/observation/Observation.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace platform::observation {

namespace detail {

struct TrackingState {
    std::mutex mutex;
    bool ended = false;              // guarded by mutex, with the two below
    std::function<void()> onChange;  // dropped when the tracking ends
    std::vector<std::pair<std::weak_ptr<RegistrarState>, std::uint64_t>> registrations;
    ObservationPhase phase = ObservationPhase::didSet;  // set before it is shared
    // While the handler runs: the thread running it. cancel() from another thread waits for it,
    // so that no handler runs once cancel() has returned.
    std::optional<std::thread::id> firingOn;  // guarded by mutex
    std::condition_variable fired;
};

struct RegistrarState {
    struct Observer {
        std::shared_ptr<TrackingState> tracking;
        std::set<PropertyID> properties;
    };
    std::mutex mutex;
    std::uint64_t nextID = 1;                     // guarded by mutex
    std::map<std::uint64_t, Observer> observers;  // guarded by mutex

    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex);
        observers.erase(id);
    }
};

struct AccessScope::Impl {
    std::map<RegistrarState*, std::pair<std::weak_ptr<RegistrarState>, std::set<PropertyID>>>
        accessed;
};

namespace {
AccessScope*& currentScope() {
    thread_local AccessScope* scope = nullptr;
    return scope;
}

// Ends `tracking` and unregisters it everywhere; answers its handler when this call ended it
// (and, when `firing`, marks the handler running on this thread).
std::function<void()> end(const std::shared_ptr<TrackingState>& tracking, bool firing) {
    std::function<void()> handler;
    std::vector<std::pair<std::weak_ptr<RegistrarState>, std::uint64_t>> registrations;
    {
        std::unique_lock lock(tracking->mutex);
        if (tracking->ended) {
            const auto self = std::this_thread::get_id();
            if (!firing) {
                tracking->fired.wait(
                    lock, [&] { return !tracking->firingOn || *tracking->firingOn == self; });
            }
            return {};
        }
        tracking->ended = true;
        handler = std::move(tracking->onChange);
        registrations.swap(tracking->registrations);
        if (firing && handler) tracking->firingOn = std::this_thread::get_id();
    }
    for (auto& [registrar, id] : registrations) {
        if (auto r = registrar.lock()) r->remove(id);
    }
    return handler;
}

void announce(const std::shared_ptr<RegistrarState>& state, PropertyID property,
              ObservationPhase phase) {
    std::vector<std::shared_ptr<TrackingState>> interested;
    {
        std::lock_guard lock(state->mutex);
        for (const auto& [id, observer] : state->observers) {
            if (observer.tracking->phase == phase && observer.properties.contains(property))
                interested.push_back(observer.tracking);
        }
    }
    for (const auto& tracking : interested) {
        auto handler = end(tracking, true);
        if (!handler) continue;
        handler();
        {
            std::lock_guard lock(tracking->mutex);
            tracking->firingOn.reset();
        }
        tracking->fired.notify_all();
    }
}
}  // namespace

}  // namespace detail

detail::AccessScope::AccessScope() : impl(std::make_unique<Impl>()), outer(currentScope()) {
    currentScope() = this;
}

detail::AccessScope::~AccessScope() { currentScope() = outer; }

ObservationRegistrar::ObservationRegistrar() : state_(std::make_shared<detail::RegistrarState>()) {}

ObservationRegistrar::ObservationRegistrar(const ObservationRegistrar&) : ObservationRegistrar() {}

ObservationRegistrar::~ObservationRegistrar() = default;

void ObservationRegistrar::access(PropertyID property) const {
    detail::AccessScope* scope = detail::currentScope();
    if (!scope) return;
    auto& entry = scope->impl->accessed[state_.get()];
    if (entry.first.expired()) entry.first = state_;
    entry.second.insert(property);
}

void ObservationRegistrar::willSet(PropertyID property) const {
    detail::announce(state_, property, ObservationPhase::willSet);
}

void ObservationRegistrar::didSet(PropertyID property) const {
    detail::announce(state_, property, ObservationPhase::didSet);
}

ObservationTracking ObservationTracking::track(const std::function<void()>& read,
                                               std::function<void()> onChange,
                                               ObservationPhase phase) {
    auto tracking = std::make_shared<detail::TrackingState>();
    tracking->phase = phase;
    tracking->onChange = std::move(onChange);
    std::optional<detail::AccessScope> scope(std::in_place);
    read();
    auto accessed = std::move(scope->impl->accessed);
    scope.reset();
    // Register under each registrar's lock; the tracking's own lock is taken after it, never
    // around it, so a write on another thread that fires meanwhile finds a consistent entry.
    for (auto& [raw, entry] : accessed) {
        auto registrar = entry.first.lock();
        if (!registrar) continue;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(registrar->mutex);
            id = registrar->nextID++;
            registrar->observers.emplace(
                id, detail::RegistrarState::Observer{tracking, std::move(entry.second)});
        }
        bool ended = false;
        {
            std::lock_guard lock(tracking->mutex);
            ended = tracking->ended;
            if (!ended) tracking->registrations.emplace_back(registrar, id);
        }
        if (ended) registrar->remove(id);  // fired by another thread while registering
    }
    return ObservationTracking(std::move(tracking));
}

void ObservationTracking::cancel() {
    if (state_) (void)detail::end(state_, false);
}

bool ObservationTracking::isObservingAnything() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return !state_->registrations.empty();
}

bool ObservationTracking::hasEnded() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

}  // namespace platform::observation
