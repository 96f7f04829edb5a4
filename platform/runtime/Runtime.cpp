/*
 * Keeps the one installed runtime in a process-wide atomic and numbers each runtime with a
 * distinct generation.
 */
#include "platform/runtime/Runtime.h"

namespace platform::runtime {

namespace {
std::atomic<Runtime*> installed{nullptr};
// Starts at 1, so a queue state's initial generation of 0 never matches a runtime.
std::atomic<std::uint64_t> nextGeneration{1};
}  // namespace

Runtime::Runtime() : generation_(nextGeneration.fetch_add(1)) {}

Runtime::~Runtime() {
    Runtime* self = this;
    // Clears the installed pointer only when it is this runtime; unlike uninstall() it leaves the
    // clock alone.
    installed.compare_exchange_strong(self, nullptr);
}

void Runtime::install(std::shared_ptr<Clock> clock) {
    Runtime* expected = nullptr;
    // Fails when any runtime, this one included, is already installed.
    if (!installed.compare_exchange_strong(expected, this)) {
        detail::fatal("a runtime is already installed; destroy it before creating another");
    }
    installClock(std::move(clock));
}

void Runtime::uninstall() {
    Runtime* self = this;
    if (installed.compare_exchange_strong(self, nullptr)) installClock(nullptr);
}

Runtime* installedRuntime() { return installed.load(std::memory_order_acquire); }

Runtime& requireRuntime() {
    Runtime* runtime = installedRuntime();
    if (!runtime) {
        detail::fatal(
            "no runtime installed: create a DeterministicRuntime (tests) or a ThreadedRuntime "
            "(a program's main) before using queues, tasks or timers");
    }
    return *runtime;
}

bool isMainThread() {
    Runtime* runtime = installedRuntime();
    return runtime && runtime->isMainThread();
}

}  // namespace platform::runtime
