/*
 * Makes a fresh process context current, then adds the runtime or clock picked by the InstallTime,
 * then lets the World put its backends in through put and onUninstall. Everything is held in one
 * shared State, so a moved-from Installation and the World's destruction hook reach the same undo
 * list. The hook holds only a weak pointer, so it does nothing once the installation is gone.
 * Teardown runs in State::uninstall in a fixed order: stop threads, run undo steps newest first,
 * take the context apart if it is still current, then drop the runtimes and the clock if it is
 * still installed.
 */
#include "sim/Installation.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/runtime/DeterministicRuntime.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/runtime/ThreadedRuntime.h"
#include "sim/World.h"

namespace sim {

namespace rt = platform::runtime;

struct Installation::State {
    std::shared_ptr<rt::ProcessContext> context;   // the machine's, current from the start
    std::shared_ptr<rt::ProcessContext> replaced;  // the one it replaced, kept until the end
    std::unique_ptr<rt::DeterministicRuntime> deterministic;
    std::unique_ptr<rt::ThreadedRuntime> threaded;
    std::shared_ptr<rt::ManualClock> clock;
    std::vector<std::function<void()>> backends;  // undo steps, in install order

    void uninstallBackends() {
        // Swapping the list out first makes a second call a no-op, whether it comes from the
        // World's hook and then uninstall, or from uninstallBackends and then the destructor.
        auto steps = std::exchange(backends, {});
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
    }

    void uninstall() {
        if (threaded) threaded->shutdown();
        uninstallBackends();
        // Taken apart while it is current and the runtime is still there, then replaced by an
        // empty one; a context another installation made current meanwhile stays.
        if (context && &rt::currentContext() == context.get()) {
            context->takeApart();
            rt::replaceContext();
        }
        // Only now is the replaced context released, after this one has been taken apart and
        // swapped out.
        context.reset();
        replaced.reset();
        deterministic.reset();
        threaded.reset();
        // Clears the process clock only if it is still this one; a clock someone else installed
        // meanwhile stays in place.
        if (clock && &rt::currentClock() == clock.get()) rt::installClock(nullptr);
        clock.reset();
    }
};

namespace {

// The accessors return references, so with nothing of that kind installed there is nothing to hand
// back and the process stops.
[[noreturn]] void notInstalled(const char* what) {
    std::fprintf(stderr, "sim::Installation: no %s was installed\n", what);
    std::abort();
}

}  // namespace

Installation::Installation() = default;

Installation::Installation(World& world, InstallTime time, unsigned workers)
    : state_(std::make_shared<State>()) {
    state_->context = std::make_shared<rt::ProcessContext>();
    // replaceContext hands back the context that was current before; holding it in `replaced`
    // keeps it alive until uninstall.
    state_->replaced = rt::replaceContext(state_->context);
    switch (time) {
        case InstallTime::none:
            break;
        case InstallTime::deterministic:
            state_->deterministic = std::make_unique<rt::DeterministicRuntime>();
            break;
        case InstallTime::threaded:
            state_->threaded = std::make_unique<rt::ThreadedRuntime>(
                rt::ThreadedRuntime::Options{.workers = workers});
            break;
        case InstallTime::manualClock:
            state_->clock = std::make_shared<rt::ManualClock>();
            rt::installClock(state_->clock);
            break;
    }
    // Runs after the runtime or clock is in, so backends installed here already see them; the
    // World registers its undo steps through put or onUninstall on this object.
    world.installInto(*this);
    // A World that goes first takes its backends out with it.
    std::weak_ptr<State> weak = state_;
    world.onDestroyed([weak] {
        if (auto state = weak.lock()) state->uninstallBackends();
    });
}

Installation::Installation(Installation&& other) noexcept = default;

Installation& Installation::operator=(Installation&& other) noexcept {
    if (this != &other) {
        // Tears down what this installation put in before taking over the other's state; the
        // moved-from object is left with a null state_, so its destructor does nothing.
        uninstall();
        state_ = std::move(other.state_);
    }
    return *this;
}

Installation::~Installation() { uninstall(); }

void Installation::uninstall() {
    // Clearing state_ before the teardown makes repeated calls, and the destructor after an
    // explicit uninstall, do nothing.
    if (auto state = std::exchange(state_, nullptr)) state->uninstall();
}

void Installation::uninstallBackends() {
    if (state_) state_->uninstallBackends();
}

void Installation::onUninstall(std::function<void()> undo) {
    if (state_) state_->backends.push_back(std::move(undo));
}

rt::DeterministicRuntime& Installation::deterministicRuntime() const {
    if (!state_ || !state_->deterministic) notInstalled("deterministic runtime");
    return *state_->deterministic;
}

rt::ThreadedRuntime& Installation::threadedRuntime() const {
    if (!state_ || !state_->threaded) notInstalled("threaded runtime");
    return *state_->threaded;
}

rt::ManualClock& Installation::manualClock() const {
    if (!state_ || !state_->clock) notInstalled("manual clock");
    return *state_->clock;
}

}  // namespace sim
