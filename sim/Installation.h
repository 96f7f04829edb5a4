// One scoped install of a simulated machine: a fresh process context (platform/runtime/
// ProcessContext.h) made current, then, when asked, the runtime or a manual clock, then every
// platform backend of a World into that context. It takes out exactly what it put in, in reverse
// order, and leaves alone whatever else a test installed meanwhile (another World's backends and
// context, its own clock): each slot is cleared only while it still holds what this installation
// put there. At the end its context is taken apart (the last made first), while the runtime is
// still installed, and an empty context takes its place: nothing made under this machine (a
// shared instance, a setting, an observer, a cache entry) is seen under the next. The context it
// replaced is kept alive, no longer current, until then.
//
// A threaded runtime's threads are stopped before anything is taken out, so that work a test
// left running still reaches the simulated machine and never one half uninstalled; the World
// must outlive the installation (declare it first).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Clock.h"

namespace platform::runtime {
class DeterministicRuntime;
class ThreadedRuntime;
}  // namespace platform::runtime

namespace sim {

class World;

// The time a World is installed with.
enum class InstallTime {
    none,           // the caller's runtime or clock, if any
    deterministic,  // a DeterministicRuntime: every queue a lane of one scheduler, virtual time
    threaded,       // a ThreadedRuntime: real threads and the real clock
    manualClock,    // a ManualClock as the process's clock, without a runtime
};

class Installation {
  public:
    Installation();
    // Installs the runtime or clock of `time` first, then every backend of `world`. A threaded
    // runtime gets `workers` threads for its shared executor (0: its default).
    explicit Installation(World& world, InstallTime time = InstallTime::none, unsigned workers = 0);
    Installation(Installation&& other) noexcept;
    Installation& operator=(Installation&& other) noexcept;
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
    ~Installation();

    // Stops a threaded runtime, then takes out what was put in, last first. Idempotent.
    void uninstall();
    // Takes out the backends alone, last first; the runtime or clock stays until uninstall.
    void uninstallBackends();

    // Puts `backend` into the slot of `install` (read back by `installed`) and, at uninstall,
    // clears the slot if it still holds `backend`.
    template <class Backend, class Install, class Installed>
    void put(std::shared_ptr<Backend> backend, Install install, Installed installed) {
        install(backend);
        onUninstall([backend = std::move(backend), install, installed] {
            if (installed() == backend) install(nullptr);
        });
    }
    // Runs `undo` at uninstall, before everything registered earlier.
    void onUninstall(std::function<void()> undo);

    // What `time` installed; aborts when it installed something else.
    platform::runtime::DeterministicRuntime& deterministicRuntime() const;
    platform::runtime::ThreadedRuntime& threadedRuntime() const;
    platform::runtime::ManualClock& manualClock() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace sim
